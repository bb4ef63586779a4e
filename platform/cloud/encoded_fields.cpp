#include "encoded_fields.h"

#include <algorithm>

#include "codec_reader.h"
#include "error.h"
#include "sort_key.h"
#include "value_codec.h"

namespace cloud {
namespace {

using namespace codec;

// Steps over encoded values without building them.
class Skipper : public codec::Reader {
public:
    using codec::Reader::Reader;

    void skipValue(int depth) {
        if (depth > kMaxDepth) malformed("nested too deeply");
        switch (byte()) {
        case kNull:
        case kFalse:
        case kTrue:
        case kServerTimestamp: return;
        case kInteger:
        case kTimestamp: varint(); return;
        case kDouble: take(8); return;
        case kText:
        case kBytes: take(varint()); return;
        case kArray:
        case kArrayUnion:
            for (std::uint64_t n = count(); n > 0; --n) skipValue(depth + 1);
            return;
        case kMap:
            for (std::uint64_t n = count(); n > 0; --n) {
                take(varint());
                skipValue(depth + 1);
            }
            return;
        default: malformed("unknown tag");
        }
    }
};

}  // namespace

Map decodeFields(std::string_view encodedMap, const std::vector<std::string>& keys) {
    Skipper r(encodedMap);
    Map out;
    for (std::uint64_t n = r.count(); n > 0; --n) {
        const std::string_view key = r.take(r.varint());
        const std::size_t start = r.pos();
        r.skipValue(1);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            out.set(std::string(key), decodeValue(encodedMap.substr(start, r.pos() - start)));
    }
    if (!r.atEnd()) malformed("trailing bytes");
    return out;
}

std::vector<EncodedField> splitFields(std::string_view encodedMap) {
    Skipper r(encodedMap);
    std::vector<EncodedField> fields;
    for (std::uint64_t n = r.count(); n > 0; --n) {
        const std::size_t entryStart = r.pos();
        const std::string_view key = r.take(r.varint());
        const std::size_t valueStart = r.pos();
        r.skipValue(1);
        fields.push_back({key, encodedMap.substr(valueStart, r.pos() - valueStart), encodedMap.substr(entryStart, r.pos() - entryStart)});
    }
    if (!r.atEnd()) malformed("trailing bytes");
    return fields;
}

std::string encodedSortKey(std::string_view encodedValue) {
    Skipper r(encodedValue);
    if (r.byte() != kArray) return sortKey(decodeValue(encodedValue));
    // The key is bounded, so a long array's key is made by its first few elements.
    Array prefix;
    for (std::uint64_t n = r.count(); n > 0; --n) {
        const std::size_t start = r.pos();
        r.skipValue(1);
        prefix.push_back(decodeValue(encodedValue.substr(start, r.pos() - start)));
        std::string key = sortKey(Value(prefix));
        if (key.size() >= kIndexKeyLimit) return key;
    }
    if (!r.atEnd()) malformed("trailing bytes");
    return sortKey(Value(std::move(prefix)));
}

std::optional<Value> decodeFieldTail(std::string_view encodedMap, std::string_view key) {
    Skipper r(encodedMap);
    std::optional<Value> out;
    for (std::uint64_t n = r.count(); n > 0; --n) {
        const bool wanted = r.take(r.varint()) == key;
        const std::size_t start = r.pos();
        if (wanted && r.peek() == kArray) {
            r.byte();
            Array tail;
            for (std::uint64_t left = r.count(); left > 0; --left) {
                const std::size_t element = r.pos();
                r.skipValue(2);
                if (left == 1) tail.push_back(decodeValue(encodedMap.substr(element, r.pos() - element)));
            }
            out = Value(std::move(tail));
            continue;
        }
        r.skipValue(1);
        if (wanted) out = decodeValue(encodedMap.substr(start, r.pos() - start));
    }
    if (!r.atEnd()) malformed("trailing bytes");
    return out;
}

}  // namespace cloud
