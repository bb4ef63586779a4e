#pragma once

// Reads a few top-level fields out of an encoded document without decoding the
// rest: the other fields are stepped over. For the store's own scans (aggregations),
// where building every document would cost far more than the answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "value.h"

namespace cloud {

// The named fields that the encoded map holds, in its order. Throws cloud::Error
// (data-loss) on a malformed buffer, like decodeMap.
Map decodeFields(std::string_view encodedMap, const std::vector<std::string>& keys);

// decodeFields for a map of which only the first bytes are at hand (`prefix`), stopping
// once every named field has been met: nullopt when the prefix ends before that, or
// where it is malformed (more bytes tell which). With `whole` the prefix is the whole map
// and this is decodeFields, its errors and trailing bytes included. For a long stored
// document whose first fields are wanted: the rest need not be read at all.
std::optional<Map> decodeLeadingFields(std::string_view prefix, const std::vector<std::string>& keys, bool whole);

// One top-level field of an encoded map, as stored: `entry` spans its key and value.
struct EncodedField {
    std::string_view key;
    std::string_view value;  // the encoded value
    std::string_view entry;  // key and value, to be copied as they are
};

// The top-level fields of an encoded map in stored order, checked but not decoded.
// Throws cloud::Error (data-loss) on a malformed buffer.
std::vector<EncodedField> splitFields(std::string_view encodedMap);

// sortKey of an encoded value; of an array only the elements the key reaches are decoded.
std::string encodedSortKey(std::string_view encodedValue);

// Whether the encoded value equals `value` by the store's value equality (Value's
// operator==: numbers by value across integers and doubles, NaN equal to NaN, maps in
// any key order), stepping through the bytes instead of building the value. Throws
// cloud::Error (data-loss) on a malformed buffer.
bool encodedEquals(std::string_view encodedValue, const Value& value);

// The encoded array that an array union of `elements` makes of `stored` (an encoded
// value, or nothing): the stored elements copied as they are, then each element that
// no stored or earlier element equals. Anything but an array is replaced, as unionInto
// does. Throws cloud::Error (data-loss) on a malformed buffer.
std::string encodedArrayUnion(std::optional<std::string_view> stored, const Array& elements);

// One field, with an array cut down to its last element (the others are stepped
// over): what a look at a list's newest entry needs. Nullopt when the map lacks it.
std::optional<Value> decodeFieldTail(std::string_view encodedMap, std::string_view key);

}  // namespace cloud
