#include "iso_time.h"

#include <algorithm>
#include <array>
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
bool leapYear(std::int64_t year) {
    const std::int64_t y = year < 0 ? year + 1 : year;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(std::int64_t year, std::int64_t month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (year as written).
std::int64_t daysSinceEpoch(std::int64_t year, std::int64_t month, std::int64_t day) {
    std::int64_t y = (year < 0 ? year + 1 : year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The instant a local wall-clock time (given as seconds since 1970 as if it were UTC)
// stands for. Zone rules change at most once within a day, so the offsets half a day
// either side are the only candidates.
std::int64_t localToEpoch(std::int64_t wallSeconds, LocalOffsets* offsets) {
    auto localOffsetAt = [offsets](std::int64_t epochSeconds) { return offsets ? offsets->at(epochSeconds) : cloud::localOffsetAt(epochSeconds); };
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

// The C library's answer: its zone as last read by tzset().
std::int64_t systemOffsetAt(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

// A player's history holds thousands of times, mostly on a few days, and asking the C
// library costs more than the rest of a reading, so each thread remembers the offsets of
// the days it was asked about: a day whose offset is the same at both ends keeps it
// throughout, as zone rules change at most once within a day. What it remembers is
// dropped when TZ changes and after a second, when the zone is read again, so a change
// of the system's zone shows within a second.
std::int64_t localOffsetAt(std::int64_t epochSeconds) {
    constexpr std::int64_t kSecondsPerDay = 86400;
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

    if (year == 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
    std::int64_t days = daysSinceEpoch(year, month, day);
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
