#pragma once

// ISO-8601 date and time texts as documents carry them: read to an instant, a text
// without a zone as local time. The store reads them in its own threads (counting
// players by their newest game) and the module's formatting reads them the same way.

#include <cstdint>
#include <optional>
#include <string_view>

namespace cloud {

// Microseconds since 1970-01-01 UTC. Accepts a date (yyyy-mm-dd, the dashes optional,
// or a signed six-digit year), optionally followed by "T", "t" or a space and a time
// (hh, hh:mm, hh:mm:ss, each colon optional, a fraction after "." or "," rounded to the
// microsecond), optionally followed by a space and a zone ("Z", "z", +hh, +hh:mm or
// +hhmm, or with "-"). 24:00:00 is the start of the next day. A local time the clocks
// show twice is its first occurrence; one they skip is read with the offset before
// the change. Nullopt for anything else, an impossible date included.
std::optional<std::int64_t> parseIsoMicros(std::string_view text);

// The local zone's offset from UTC, in seconds, at an instant.
std::int64_t localOffsetAt(std::int64_t epochSeconds);

}  // namespace cloud
