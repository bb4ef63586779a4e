/*
 * Turns doubles and instants into the texts the header describes, and reads ISO text through the
 * shared cloud parser. fixed() asks std::to_chars for enough digits to print the binary value
 * exactly, then rounds by hand on the first dropped digit. shortest() rearranges the shortest
 * scientific digits from to_chars into plain or exponent form. isoLocal() splits an instant into
 * whole seconds, shifts them by the local offset, and builds the date and time from days and
 * seconds since 1970.
 */
#include "format.h"

#include "iso_time.h"

#include <QTimeZone>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>

namespace fw {

namespace {

// Only reached once isfinite has failed, so a value that is not NaN is an infinity whose sign
// picks the text.
QString nonFinite(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// Adds one unit in the last place of a string of decimal digits (with an optional point).
void incrementDigits(std::string &digits) {
    // Walks leftwards, turning each trailing 9 into 0 and carrying the one. All nines gain a
    // leading 1: "9.99" becomes "0.00" and then "10.00".
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds toward negative infinity where C++ division truncates toward zero. floorDiv(-1, 1000) is
// -1, not 0, so instants before 1970 fall in the previous second and day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

QString Format::fixed(double value, int decimals) {
    if (!std::isfinite(value)) return nonFinite(value);
    decimals = std::clamp(decimals, 0, 100);
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // Enough digits for the exact binary value: |x| = m 2^e with a 53-bit m has at most
    // 53 - e digits after the point.
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int exactDigits = std::max(0, 53 - exponent);
    // At least one digit beyond `decimals` is always printed, so the digit that decides the
    // rounding exists.
    const int precision = std::max(exactDigits, decimals + 1);
    std::array<char, 1600> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, precision);
    Q_ASSERT(error == std::errc());
    std::string digits(buffer.data(), end);

    const auto point = digits.find('.');
    // Only the first dropped digit decides, which is right because the digits are exact. 2.5 with
    // 0 decimals prints "2.5000…", so its '5' rounds up to "3". Decimals 0 also drops the point.
    const bool roundUp = digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    digits.resize(decimals == 0 ? point : point + 1 + static_cast<std::size_t>(decimals));
    if (roundUp) incrementDigits(digits);
    if (negative) digits.insert(digits.begin(), '-');
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

QString Format::shortest(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    std::array<char, 64> buffer{};
    // Without a precision argument, to_chars gives the shortest digits that read back as the same
    // double.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), std::chars_format::scientific);
    Q_ASSERT(error == std::errc());
    // "d.ddde+XX": the shortest digits s and the decimal exponent.
    const std::string text(buffer.data(), end);
    const auto e = text.find('e');
    std::string s;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') s += text[i];
    const int k = static_cast<int>(s.size());
    // to_chars' exponent is for the form d.ddd, so adding one gives 0.s × 10^n. For example, 99.5
    // prints "9.95e+01", which gives s "995", k 3 and n 2.
    const int n = std::stoi(text.substr(e + 1)) + 1;  // value = 0.s x 10^n

    std::string out = value < 0 ? "-" : "";
    // For 250, s is "25" and n is 3, so the first branch gives "250.0". For 99.5, k is 3 and n is
    // 2, so the second branch gives "99.5". For 0.001, n is -2, giving "0.001". For 1.5e-7, n is
    // -6, which falls to the exponent branch: "1.5e-7".
    if (k <= n && n <= 21) {
        out += s + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out += s.substr(0, static_cast<std::size_t>(n)) + "." + s.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-n), '0') + s;
    } else {
        out += s.substr(0, 1);
        if (k > 1) out += "." + s.substr(1);
        out += (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString Format::isoLocal(TimePoint time) {
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    const auto ms = floor<milliseconds>(sinceEpoch);
    const auto micros = (sinceEpoch - ms).count();  // 0 to 999
    const std::int64_t epochSeconds = floorDiv(ms.count(), 1000);
    // Wall-clock seconds are the UTC second plus the local offset at that instant.
    const std::int64_t wall = epochSeconds + cloud::localOffsetAt(epochSeconds);
    const std::int64_t wallDays = floorDiv(wall, kSecondsPerDay);
    const QDate d = QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + wallDays);
    const QTime t =
        QTime::fromMSecsSinceStartOfDay(static_cast<int>((wall - wallDays * kSecondsPerDay) * 1000 + (ms.count() - epochSeconds * 1000)));
    const int year = d.year();
    // Years outside 0 to 9999 take a sign and six digits, as ISO's expanded years do.
    QString text =
        year >= 0 && year <= 9999 ? QString::asprintf("%04d", year) : QString::asprintf("%c%06d", year < 0 ? '-' : '+', std::abs(year));
    text += QString::asprintf("-%02d-%02dT%02d:%02d:%02d.%03d", d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
    if (micros != 0) text += QString::asprintf("%03d", static_cast<int>(micros));
    return text;
}

QString Format::isoLocal(std::chrono::system_clock::time_point time) {
    // Floors to whole microseconds, toward the past for times before 1970 as well.
    return isoLocal(std::chrono::floor<std::chrono::microseconds>(time));
}

QString Format::isoLocal(const QDateTime &time) { return isoLocal(TimePoint{std::chrono::milliseconds{time.toMSecsSinceEpoch()}}); }

std::optional<Format::TimePoint> Format::parseIso(QStringView text) {
    // One reading of these texts for the module and the store, which counts by them.
    const std::optional<std::int64_t> micros = cloud::parseIsoMicros(text.toUtf8().toStdString());
    if (!micros) return std::nullopt;
    return TimePoint{std::chrono::microseconds{*micros}};
}

}  // namespace fw
