#pragma once

// JSON text for store values, used by the maintenance console and by fixtures.
//
// Integers and doubles stay apart: a number written without '.', 'e' or 'E' is an
// integer (an out-of-range one is an error, never silently a double), anything else
// is a double, and a double is always printed with a point or an exponent so that it
// reads back as a double. NaN, Infinity and -Infinity are refused, as is a number too
// large for a double or so small that it would become 0; already stored, they are
// printed bare.
//
// The types JSON lacks are objects with a single '$' key:
//   {"$timestamp": "2026-12-16T05:31:38.123456Z"}   any ISO-8601 time with Z or ±hh:mm
//   {"$bytes": "<base64>"}
//   {"$serverTimestamp": true}                       write marker
//   {"$arrayUnion": [ ... ]}                         write marker
// An object whose only key is one of these must carry a valid payload; an object with
// other keys beside it is an ordinary map.
//
// Parse failures throw cloud::Error(invalid-argument) with the line and column.

#include <string>
#include <string_view>

#include "value.h"

namespace cloud {

// Objects and arrays nest at most this deep.
inline constexpr int kMaxJsonDepth = 64;

Value parseJson(std::string_view text);
// The top level must be an object (and not one of the special forms above).
Map parseJsonObject(std::string_view text);

// Compact by default; `pretty` indents by two spaces, one member per line.
std::string toJson(const Value& value, bool pretty = false);
std::string toJson(const Map& map, bool pretty = false);

// Appends the compact JSON of a map in the store's encoding (value_codec.h), written from
// the bytes without building the map: toJson(decodeMap(encodedMap)) at a fraction of the
// cost, for listings of many documents. A malformed buffer throws data-loss as decodeMap
// does and appends nothing. (A key that a damaged buffer repeats is written twice, where
// decodeMap keeps its last value.)
void appendJsonOfEncodedMap(std::string& out, std::string_view encodedMap);

}  // namespace cloud
