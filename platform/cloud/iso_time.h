#pragma once

// ISO-8601 date and time texts as documents carry them: read to an instant, a text
// without a zone as local time. The store reads them in its own threads (counting
// players by their newest game) and the module's formatting reads them the same way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cloud {

// Microseconds since 1970-01-01 UTC. Accepts a date (yyyy-mm-dd, the dashes optional,
// or a signed six-digit year), optionally followed by "T", "t" or a space and a time
// (hh, hh:mm, hh:mm:ss, each colon optional, a fraction after "." or "," rounded to the
// microsecond), optionally followed by a space and a zone ("Z", "z", +hh, +hh:mm or
// +hhmm, or with "-"). 24:00:00 is the start of the next day. A local time the clocks
// show twice is its first occurrence; one they skip is read with the offset before
// the change. Nullopt for anything else, an impossible date included.
std::optional<std::int64_t> parseIsoMicros(std::string_view text, class LocalOffsets* offsets = nullptr);

// The local zone's offsets remembered by quarter hour, for many readings in a row (one
// scan of the store): asking the C library for each costs more than the rest of the
// reading. The zone's rules never change twice within a quarter hour, so equal offsets
// at both ends of one hold throughout it. The zone is the one in force when it is made.
class LocalOffsets {
public:
    LocalOffsets();
    std::int64_t at(std::int64_t epochSeconds);

private:
    std::unordered_map<std::int64_t, std::int64_t> byQuarter_;
};

// An instant as the JSON form writes it: "YYYY-MM-DDThh:mm:ss[.fraction](Z|+-hh[:mm])",
// the time and the zone required. Years outside 0000-9999 carry a sign
// ("+010000-01-01..."), the way they are printed, and are counted astronomically (year 0
// is 1 BC). Digits beyond microseconds are dropped. Nullopt with what is wrong in `why`.
std::optional<std::int64_t> parseIsoUtcMicros(std::string_view text, std::string& why);
// Microseconds since 1970 as "YYYY-MM-DDThh:mm:ss.ffffffZ" (a signed six-digit year
// outside 0000-9999).
std::string formatIsoUtc(std::int64_t micros);

// Days since 1970-01-01 of a proleptic Gregorian date, the year counted astronomically;
// the month 1-12 and the day valid for it.
std::int64_t civilDays(std::int64_t year, std::int64_t month, std::int64_t day);
// The number of days of a month (1-12) in a year counted astronomically.
std::int64_t civilDaysInMonth(std::int64_t year, std::int64_t month);

// The local zone's offset from UTC, in seconds, at an instant.
std::int64_t localOffsetAt(std::int64_t epochSeconds);

}  // namespace cloud
