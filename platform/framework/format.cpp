#include "format.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace fw {

namespace {

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// Adds one unit in the last place of a string of decimal digits (with an optional point).
void incrementDigits(std::string &digits)
{
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] == '.')
            continue;
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The system's answer: each one looks at the zone's file again.
std::int64_t systemOffsetAt(std::int64_t epochSeconds)
{
    return QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::LocalTime).offsetFromUtc();
}

// The local zone's offset from UTC, in seconds, at the instant `epochSeconds`. A
// player's history holds thousands of times, mostly on a few days, so each thread
// remembers the offsets of the days it was asked about: a day whose offset is the same
// at both ends keeps it throughout, as zone rules change at most once within a day.
// What it remembers is dropped when TZ changes and after a second, so a change of the
// system's zone file shows within a second.
std::int64_t localOffsetAt(std::int64_t epochSeconds)
{
    struct Day {
        std::int64_t day = 0;
        std::int64_t offset = 0;
    };
    thread_local std::array<Day, 32> days;
    thread_local std::size_t used = 0, next = 0;
    thread_local std::chrono::steady_clock::time_point since;
    thread_local std::string zone;
    const auto now = std::chrono::steady_clock::now();
    const char *tz = std::getenv("TZ");
    if (now - since > std::chrono::seconds(1) || zone != (tz ? tz : "")) {
        used = next = 0;
        since = now;
        zone = tz ? tz : "";
    }
    const std::int64_t day = floorDiv(epochSeconds, kSecondsPerDay);
    for (std::size_t i = 0; i < used; ++i)
        if (days[i].day == day)
            return days[i].offset;
    const std::int64_t start = systemOffsetAt(day * kSecondsPerDay);
    if (systemOffsetAt((day + 1) * kSecondsPerDay) != start)
        return systemOffsetAt(epochSeconds); // the day of a change
    days[next] = {day, start};
    next = (next + 1) % days.size();
    used = std::max(used, next == 0 ? days.size() : next);
    return start;
}

// The instant a local wall-clock time (given as seconds since 1970 as if it were UTC)
// stands for. Zone rules change at most once within a day, so the offsets half a day
// either side are the only candidates. A time the clocks show twice (the hour after
// summer time ends) is its first occurrence; a time they skip (the hour summer time
// starts) is read with the offset before the change, as if the clocks had not yet
// moved: 02:30 in Berlin's spring gap is 03:30 summer time.
std::int64_t localToEpoch(std::int64_t wallSeconds)
{
    constexpr std::int64_t halfDay = 12 * 3600;
    const std::int64_t before = localOffsetAt(wallSeconds - halfDay);
    const std::int64_t after = localOffsetAt(wallSeconds + halfDay);
    const std::int64_t earlier = wallSeconds - std::max(before, after);
    const std::int64_t later = wallSeconds - std::min(before, after);
    if (wallSeconds - localOffsetAt(earlier) == earlier)
        return earlier;
    if (wallSeconds - localOffsetAt(later) == later)
        return later;
    return wallSeconds - before; // in a gap
}

} // namespace

QString Format::fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    decimals = std::clamp(decimals, 0, 100);
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // Enough digits for the exact binary value: |x| = m 2^e with a 53-bit m has at most
    // 53 - e digits after the point.
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int exactDigits = std::max(0, 53 - exponent);
    const int precision = std::max(exactDigits, decimals + 1);
    std::array<char, 1600> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                            std::chars_format::fixed, precision);
    Q_ASSERT(error == std::errc());
    std::string digits(buffer.data(), end);

    const auto point = digits.find('.');
    const bool roundUp = digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    digits.resize(decimals == 0 ? point : point + 1 + static_cast<std::size_t>(decimals));
    if (roundUp)
        incrementDigits(digits);
    if (negative)
        digits.insert(digits.begin(), '-');
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

QString Format::shortest(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                            std::chars_format::scientific);
    Q_ASSERT(error == std::errc());
    // "d.ddde+XX": the shortest digits s and the decimal exponent.
    const std::string text(buffer.data(), end);
    const auto e = text.find('e');
    std::string s;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            s += text[i];
    const int k = static_cast<int>(s.size());
    const int n = std::stoi(text.substr(e + 1)) + 1; // value = 0.s x 10^n

    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += s + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out += s.substr(0, static_cast<std::size_t>(n)) + "." + s.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-n), '0') + s;
    } else {
        out += s.substr(0, 1);
        if (k > 1)
            out += "." + s.substr(1);
        out += (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString Format::isoLocal(TimePoint time)
{
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    const auto ms = floor<milliseconds>(sinceEpoch);
    const auto micros = (sinceEpoch - ms).count(); // 0 to 999
    const std::int64_t epochSeconds = floorDiv(ms.count(), 1000);
    const std::int64_t wall = epochSeconds + localOffsetAt(epochSeconds);
    const std::int64_t wallDays = floorDiv(wall, kSecondsPerDay);
    const QDate d = QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + wallDays);
    const QTime t = QTime::fromMSecsSinceStartOfDay(
        static_cast<int>((wall - wallDays * kSecondsPerDay) * 1000 + (ms.count() - epochSeconds * 1000)));
    const int year = d.year();
    QString text = year >= 0 && year <= 9999 ? QString::asprintf("%04d", year)
                                             : QString::asprintf("%c%06d", year < 0 ? '-' : '+', std::abs(year));
    text += QString::asprintf("-%02d-%02dT%02d:%02d:%02d.%03d", d.month(), d.day(), t.hour(), t.minute(), t.second(),
                              t.msec());
    if (micros != 0)
        text += QString::asprintf("%03d", static_cast<int>(micros));
    return text;
}

QString Format::isoLocal(std::chrono::system_clock::time_point time)
{
    return isoLocal(std::chrono::floor<std::chrono::microseconds>(time));
}

QString Format::isoLocal(const QDateTime &time)
{
    return isoLocal(TimePoint{std::chrono::milliseconds{time.toMSecsSinceEpoch()}});
}

std::optional<Format::TimePoint> Format::parseIso(QStringView text)
{
    using namespace std::chrono;
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]\d{6}|\d{4})-?(\d\d)-?(\d\d))"                   // date
        R"((?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"  // time
        R"( ?(?:([Zz])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));           // zone
    const QRegularExpressionMatch m = pattern.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;

    auto number = [&m](int group) { return m.capturedView(group).isEmpty() ? 0 : m.capturedView(group).toInt(); };
    const int year = number(1), month = number(2), day = number(3);
    const int hour = number(4), minute = number(5), second = number(6);
    QDate date(year, month, day);
    if (!date.isValid() || date.year() != year || hour > 24 || minute > 59 || second > 59)
        return std::nullopt;

    // The fraction, to the microsecond, rounded by the seventh digit.
    const QString fraction = (m.captured(7) + QStringLiteral("0000000")).left(7);
    std::int64_t micros = fraction.left(6).toLongLong() + (fraction[6] >= u'5' ? 1 : 0);
    if (hour == 24) {
        if (minute != 0 || second != 0 || micros != 0)
            return std::nullopt;
        date = date.addDays(1);
    }
    const int h = hour % 24;

    // Keep within what a TimePoint can hold (some 290,000 years either side of 1970).
    const std::int64_t days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    if (days > 100'000'000 || days < -100'000'000)
        return std::nullopt;

    const std::int64_t wallSeconds = days * 86400 + h * 3600 + minute * 60 + second;
    std::int64_t epochSeconds = 0;
    if (!m.capturedView(8).isEmpty() || !m.capturedView(9).isEmpty()) {
        const int offsetHours = number(10), offsetMinutes = number(11);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const int sign = m.capturedView(9) == u"-" ? -1 : 1;
        epochSeconds = wallSeconds - sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        epochSeconds = localToEpoch(wallSeconds);
    }
    return TimePoint{seconds{epochSeconds} + microseconds{micros}};
}

} // namespace fw
