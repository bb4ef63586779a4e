#include "iso_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace cloud {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `n` digits at `pos` into `out`; false when there are not that many.
bool digits(std::string_view s, std::size_t& pos, std::size_t n, std::int64_t& out) {
    if (pos + n > s.size()) return false;
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isDigit(s[pos + i])) return false;
        v = v * 10 + (s[pos + i] - '0');
    }
    pos += n;
    out = v;
    return true;
}

bool twoDigitsAhead(std::string_view s, std::size_t pos) { return pos + 1 < s.size() && isDigit(s[pos]) && isDigit(s[pos + 1]); }

bool take(std::string_view s, std::size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Two digits, optionally after a ":"; `pos` moves past them only when they are there.
bool colonPair(std::string_view s, std::size_t& pos, std::int64_t& out) {
    std::size_t at = pos;
    take(s, at, ':');
    if (!twoDigitsAhead(s, at)) return false;
    digits(s, at, 2, out);
    pos = at;
    return true;
}

// Years as written: there is no year 0, and year -1 comes right before year 1.
std::int64_t astronomicalYear(std::int64_t year) { return year < 0 ? year + 1 : year; }

// The instant a local wall-clock time (given as seconds since 1970 as if it were UTC)
// stands for. Zone rules change at most once within a day, so the offsets half a day
// either side are the only candidates.
std::int64_t localToEpoch(std::int64_t wallSeconds, LocalOffsets* offsets) {
    auto localOffsetAt = [offsets](std::int64_t epochSeconds) {
        return offsets ? offsets->at(epochSeconds) : cloud::localOffsetAt(epochSeconds);
    };
    constexpr std::int64_t halfDay = 12 * 3600;
    const std::int64_t before = localOffsetAt(wallSeconds - halfDay);
    const std::int64_t after = localOffsetAt(wallSeconds + halfDay);
    const std::int64_t earlier = wallSeconds - std::max(before, after);
    const std::int64_t later = wallSeconds - std::min(before, after);
    if (wallSeconds - localOffsetAt(earlier) == earlier) return earlier;
    if (wallSeconds - localOffsetAt(later) == later) return later;
    return wallSeconds - before;  // in a gap
}

}  // namespace

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kDaysPer400Years = 146'097;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// <chrono>'s years end at +-32767, a timestamp's reach some 290,000 years; the calendar
// repeats every 400 years, so a date is carried into 0..399 and back by whole cycles.
std::chrono::year cycleYear(std::int64_t year) { return std::chrono::year(static_cast<int>(year - floorDiv(year, 400) * 400)); }

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(std::int64_t days) {
    const std::int64_t cycles = floorDiv(days, kDaysPer400Years);
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days - cycles * kDaysPer400Years))};
    return {static_cast<int>(date.year()) + cycles * 400, static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())};
}

}  // namespace

std::int64_t civilDays(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::chrono::year_month_day date{cycleYear(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    return std::chrono::sys_days(date).time_since_epoch().count() + floorDiv(year, 400) * kDaysPer400Years;
}

std::int64_t civilDaysInMonth(std::int64_t year, std::int64_t month) {
    const std::chrono::year_month_day_last last{cycleYear(year),
                                                std::chrono::month_day_last{std::chrono::month(static_cast<unsigned>(month))}};
    return static_cast<unsigned>(last.day());
}

std::optional<std::int64_t> parseIsoUtcMicros(std::string_view s, std::string& why) {
    std::size_t i = 0;
    auto digitsAt = [&](std::size_t count, std::int64_t& out) {
        if (s.size() - i < count) return false;
        out = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (!isDigit(s[i + k])) return false;
            out = out * 10 + (s[i + k] - '0');
        }
        i += count;
        return true;
    };
    auto expect = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };

    std::int64_t year = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        const bool negative = s[i] == '-';
        ++i;
        std::size_t n = 0;
        while (i + n < s.size() && isDigit(s[i + n])) ++n;
        if (n < 4 || n > 6 || !digitsAt(n, year)) {
            why = "expected a year of four to six digits after the sign";
            return std::nullopt;
        }
        if (negative) year = -year;
    } else if (!digitsAt(4, year)) {
        why = "expected a four-digit year";
        return std::nullopt;
    }
    std::int64_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!expect('-') || !digitsAt(2, month) || !expect('-') || !digitsAt(2, day)) {
        why = "expected the date as YYYY-MM-DD";
        return std::nullopt;
    }
    if (!(expect('T') || expect('t') || expect(' '))) {
        why = "expected 'T' between the date and the time";
        return std::nullopt;
    }
    if (!digitsAt(2, hour) || !expect(':') || !digitsAt(2, minute) || !expect(':') || !digitsAt(2, second)) {
        why = "expected the time as hh:mm:ss";
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    if (expect('.') || expect(',')) {
        std::size_t n = 0;
        while (i < s.size() && isDigit(s[i])) {
            if (n < 6) fraction = fraction * 10 + (s[i] - '0');
            ++n, ++i;
        }
        if (n == 0) {
            why = "expected digits after the decimal point";
            return std::nullopt;
        }
        for (; n < 6; ++n) fraction *= 10;
    }
    std::int64_t offsetSeconds = 0;
    if (expect('Z') || expect('z')) {
        // UTC
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        const int sign = s[i] == '-' ? -1 : 1;
        ++i;
        std::int64_t oh = 0, om = 0;
        if (!digitsAt(2, oh)) {
            why = "expected the offset as ±hh:mm";
            return std::nullopt;
        }
        if (i < s.size() && (expect(':') || isDigit(s[i])) && !digitsAt(2, om)) {
            why = "expected the offset as ±hh:mm";
            return std::nullopt;
        }
        if (oh > 23 || om > 59) {
            why = "offset out of range";
            return std::nullopt;
        }
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        why = "expected 'Z' or an offset such as +05:30 after the time";
        return std::nullopt;
    }
    if (i != s.size()) {
        why = "unexpected text after the time";
        return std::nullopt;
    }
    if (month < 1 || month > 12) {
        why = "month out of range";
        return std::nullopt;
    }
    if (day < 1 || day > civilDaysInMonth(year, month)) {
        why = "day out of range";
        return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59) {
        why = "time of day out of range";
        return std::nullopt;
    }

    // Six-digit years keep every intermediate well inside 64 bits; only the final
    // scaling to microseconds can overflow.
    std::int64_t seconds = civilDays(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second - offsetSeconds;
    if (seconds < 0 && fraction > 0) {
        // Borrow a second so that the earliest representable instant does not
        // overflow on the way.
        seconds += 1;
        fraction -= kMicrosPerSecond;
    }
    std::int64_t micros = 0;
    if (__builtin_mul_overflow(seconds, kMicrosPerSecond, &micros) || __builtin_add_overflow(micros, fraction, &micros)) {
        why = "out of the representable range";
        return std::nullopt;
    }
    return micros;
}

std::string formatIsoUtc(std::int64_t instant) {
    std::int64_t seconds = instant / kMicrosPerSecond;
    std::int64_t micros = instant % kMicrosPerSecond;
    if (micros < 0) seconds -= 1, micros += kMicrosPerSecond;
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) days -= 1, secondOfDay += kSecondsPerDay;
    const CivilDate date = civilFromDays(days);

    char buf[64];
    char* p = buf;
    auto put = [&](std::int64_t v, int width) {
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits, v);
        for (auto n = r.ptr - digits; n < width; ++n) *p++ = '0';
        for (char* d = digits; d != r.ptr; ++d) *p++ = *d;
    };
    if (date.year < 0 || date.year > 9999) {
        *p++ = date.year < 0 ? '-' : '+';
        put(date.year < 0 ? -date.year : date.year, 6);
    } else {
        put(date.year, 4);
    }
    *p++ = '-';
    put(date.month, 2);
    *p++ = '-';
    put(date.day, 2);
    *p++ = 'T';
    put(secondOfDay / 3600, 2);
    *p++ = ':';
    put(secondOfDay / 60 % 60, 2);
    *p++ = ':';
    put(secondOfDay % 60, 2);
    *p++ = '.';
    put(micros, 6);
    *p++ = 'Z';
    return std::string(buf, p);
}

namespace {

// The C library's answer: its zone as last read by tzset().
std::int64_t systemOffsetAt(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

// A player's history holds thousands of times, mostly on a few days, and asking the C
// library costs more than the rest of a reading, so each thread remembers the offsets of
// the days it was asked about: a day whose offset is the same at both ends keeps it
// throughout, as zone rules change at most once within a day. What it remembers is
// dropped when TZ changes and after a second, when the zone is read again, so a change
// of the system's zone shows within a second.
std::int64_t localOffsetAt(std::int64_t epochSeconds) {
    struct Day {
        std::int64_t day = 0;
        std::int64_t offset = 0;
    };
    thread_local std::array<Day, 32> days;
    thread_local std::size_t used = 0, next = 0;
    thread_local std::chrono::steady_clock::time_point since;
    thread_local std::string zone;
    thread_local bool read = false;
    const auto now = std::chrono::steady_clock::now();
    const char* tz = std::getenv("TZ");
    if (!read || now - since > std::chrono::seconds(1) || zone != (tz ? tz : "")) {
        ::tzset();
        read = true;
        used = next = 0;
        since = now;
        zone = tz ? tz : "";
    }
    const std::int64_t day = floorDiv(epochSeconds, kSecondsPerDay);
    for (std::size_t i = 0; i < used; ++i)
        if (days[i].day == day) return days[i].offset;
    const std::int64_t start = systemOffsetAt(day * kSecondsPerDay);
    if (systemOffsetAt((day + 1) * kSecondsPerDay) != start) return systemOffsetAt(epochSeconds);  // the day of a change
    days[next] = {day, start};
    next = (next + 1) % days.size();
    used = std::max(used, next == 0 ? days.size() : next);
    return start;
}

namespace {

constexpr std::int64_t kQuarter = 900;
constexpr std::int64_t kChanging = std::numeric_limits<std::int64_t>::min();  // a quarter with a change of offset

}  // namespace

LocalOffsets::LocalOffsets() { ::tzset(); }

std::int64_t LocalOffsets::at(std::int64_t epochSeconds) {
    const std::int64_t quarter = epochSeconds >= 0 ? epochSeconds / kQuarter : (epochSeconds - kQuarter + 1) / kQuarter;
    auto [it, added] = byQuarter_.try_emplace(quarter, 0);
    if (added) {
        const std::int64_t first = systemOffsetAt(quarter * kQuarter), last = systemOffsetAt(quarter * kQuarter + kQuarter - 1);
        it->second = first == last ? first : kChanging;
    }
    return it->second == kChanging ? systemOffsetAt(epochSeconds) : it->second;
}

std::optional<std::int64_t> parseIsoMicros(std::string_view s, LocalOffsets* offsets) {
    std::size_t pos = 0;
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micros = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        const bool negative = s[0] == '-';
        pos = 1;
        if (!digits(s, pos, 6, year)) return std::nullopt;
        if (negative) year = -year;
    } else if (!digits(s, pos, 4, year)) {
        return std::nullopt;
    }
    take(s, pos, '-');
    if (!digits(s, pos, 2, month)) return std::nullopt;
    take(s, pos, '-');
    if (!digits(s, pos, 2, day)) return std::nullopt;

    bool zoned = false;
    std::int64_t offset = 0;
    if (pos < s.size()) {
        if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return std::nullopt;
        ++pos;
        if (!digits(s, pos, 2, hour)) return std::nullopt;
        // Minutes, seconds and a fraction, each only after the one before.
        if (colonPair(s, pos, minute) && colonPair(s, pos, second) && pos + 1 < s.size() && (s[pos] == '.' || s[pos] == ',') &&
            isDigit(s[pos + 1])) {
            ++pos;
            // To the microsecond, rounded by the seventh digit.
            std::int64_t place = 100000;
            for (int seen = 0; pos < s.size() && isDigit(s[pos]); ++pos, ++seen) {
                if (seen < 6) {
                    micros += (s[pos] - '0') * place;
                    place /= 10;
                } else if (seen == 6 && s[pos] >= '5') {
                    micros += 1;
                }
            }
        }
        take(s, pos, ' ');
        if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
            ++pos;
            zoned = true;
        } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
            const int sign = s[pos] == '-' ? -1 : 1;
            ++pos;
            std::int64_t oh = 0, om = 0;
            if (!digits(s, pos, 2, oh)) return std::nullopt;
            colonPair(s, pos, om);
            if (oh > 23 || om > 59) return std::nullopt;
            zoned = true;
            offset = sign * (oh * 3600 + om * 60);
        }
        if (pos != s.size()) return std::nullopt;
    }

    if (year == 0 || month < 1 || month > 12 || day < 1 || day > civilDaysInMonth(astronomicalYear(year), month)) return std::nullopt;
    if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
    std::int64_t days = civilDays(astronomicalYear(year), month, day);
    if (hour == 24) {
        if (minute != 0 || second != 0 || micros != 0) return std::nullopt;
        ++days;
    }
    // Keep within what a time point in microseconds can hold (some 290,000 years).
    if (days > 100'000'000 || days < -100'000'000) return std::nullopt;
    const std::int64_t wallSeconds = days * 86400 + (hour % 24) * 3600 + minute * 60 + second;
    const std::int64_t epochSeconds = zoned ? wallSeconds - offset : localToEpoch(wallSeconds, offsets);
    return epochSeconds * 1'000'000 + micros;
}

}  // namespace cloud
