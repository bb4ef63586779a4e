#pragma once

// One binary form of values, used for stored documents and for every message that
// crosses between the module and the host. Decoding checks every length, so a
// damaged or hostile buffer is an error, never a crash.

#include <cstdint>
#include <string>
#include <string_view>

#include "value.h"

namespace cloud {

std::string encodeValue(const Value& value);
void appendEncodedValue(std::string& out, const Value& value);
// Throws cloud::Error (data-loss) on a malformed buffer or trailing bytes.
Value decodeValue(std::string_view bytes);

std::string encodeMap(const Map& map);
// The parts of an encoded map, for writers that assemble one from stored entries: the
// count of entries that begins it, and one entry (key, then the value's encoding).
void appendEncodedCount(std::string& out, std::uint64_t count);
void appendEncodedEntry(std::string& out, std::string_view key, std::string_view encodedValue);
Map decodeMap(std::string_view bytes);

}  // namespace cloud
