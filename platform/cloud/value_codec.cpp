/*
 * Encodes a Value tree into a byte string and decodes it back. Each value is one tag byte followed
 * by its payload: integers and timestamps as zigzag varints, doubles as eight raw bytes, text and
 * bytes as a varint length then the bytes, and arrays and maps as a varint count then their
 * contents. Encoding recurses through appendEncodedValue and the put helpers, while decoding goes
 * through ValueReader, which tracks nesting depth. encodeMap, the count/entry helpers and
 * decodeMap share one map form that has no leading tag.
 */
#include "value_codec.h"

#include <cstring>

#include "codec_reader.h"
#include "error.h"

namespace cloud {
namespace {

using namespace codec;

// Writes little-endian base-128, seven bits per byte, with the high bit set on all but the last
// byte; for example, 300 becomes 0xAC then 0x02.
void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Maps signed to unsigned so that small magnitudes stay short: 0→0, -1→1, 1→2, -2→3. The
// arithmetic shift by 63 gives all ones for negatives, which flips the doubled value.
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }

void putString(std::string& out, std::string_view s) {
    putVarint(out, s.size());
    out.append(s);
}

void putElements(std::string& out, const Array& elements) {
    putVarint(out, elements.size());
    for (const auto& e : elements) appendEncodedValue(out, e);
}

class ValueReader : public codec::Reader {
public:
    using codec::Reader::Reader;

    // depth is the nesting level of the caller's container. A value nested deeper than kMaxDepth
    // is rejected before its tag is read, so recursion is bounded by kMaxDepth.
    Value value(int depth) {
        if (depth > kMaxDepth) malformed("nested too deeply");
        switch (byte()) {
            case kNull:
                return Value();
            case kFalse:
                return Value(false);
            case kTrue:
                return Value(true);
            case kInteger:
                return Value(signedVarint());
            case kDouble:
                return Value(float64());
            case kTimestamp:
                return Value(Timestamp{signedVarint()});
            case kText:
                return Value(std::string(take(varint())));
            case kBytes:
                return Value(Bytes{std::string(take(varint()))});
            case kArray:
                return Value(elements(depth));
            case kMap:
                return Value(map(depth));
            case kServerTimestamp:
                return Value(ServerTimestamp{});
            case kArrayUnion:
                return Value(ArrayUnion{elements(depth)});
            default:
                malformed("unknown tag");
        }
    }
    // Elements and map values are read at depth + 1, so each array or map level counts once toward
    // the limit.
    Array elements(int depth) {
        const auto n = count();
        Array a;
        a.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) a.push_back(value(depth + 1));
        return a;
    }
    // Reads an untagged map, a count followed by that many key/value pairs; decodeMap starts here
    // because its input carries no kMap tag.
    Map map(int depth) {
        const auto n = count();
        Map m;
        for (std::uint64_t i = 0; i < n; ++i) {
            std::string key(take(varint()));
            m.set(std::move(key), value(depth + 1));
        }
        return m;
    }
};

void putMap(std::string& out, const Map& m) {
    putVarint(out, m.size());
    for (const auto& [k, v] : m) {
        putString(out, k);
        appendEncodedValue(out, v);
    }
}

}  // namespace

void appendEncodedValue(std::string& out, const Value& v) {
    switch (v.type()) {
        case ValueType::Null:
            out.push_back(kNull);
            break;
        case ValueType::Bool:
            out.push_back(v.asBool() ? kTrue : kFalse);
            break;
        case ValueType::Integer:
            out.push_back(kInteger);
            putVarint(out, zigzag(v.asInteger()));
            break;
        case ValueType::Double: {
            out.push_back(kDouble);
            const double d = v.asDouble();
            char raw[8];
            // The double's eight bytes are copied as they lie in memory, so the encoding follows
            // the host's byte order.
            std::memcpy(raw, &d, 8);
            out.append(raw, 8);
            break;
        }
        case ValueType::Timestamp:
            out.push_back(kTimestamp);
            putVarint(out, zigzag(v.asTimestamp().micros));
            break;
        case ValueType::Text:
            out.push_back(kText);
            putString(out, v.asText());
            break;
        case ValueType::Bytes:
            out.push_back(kBytes);
            putString(out, v.asBytes().data);
            break;
        case ValueType::Array:
            out.push_back(kArray);
            putElements(out, v.asArray());
            break;
        case ValueType::Map:
            out.push_back(kMap);
            putMap(out, v.asMap());
            break;
        case ValueType::ServerTimestamp:
            out.push_back(kServerTimestamp);
            break;
        case ValueType::ArrayUnion:
            out.push_back(kArrayUnion);
            putElements(out, v.asArrayUnion().elements);
            break;
    }
}

std::string encodeValue(const Value& value) {
    std::string out;
    appendEncodedValue(out, value);
    return out;
}

Value decodeValue(std::string_view bytes) {
    ValueReader r(bytes);
    Value v = r.value(0);
    // A valid value followed by extra bytes is still rejected, so the buffer must hold exactly one
    // value.
    if (!r.atEnd()) malformed("trailing bytes");
    return v;
}

// Unlike encodeValue of a map value, this output has no leading kMap tag; decodeMap reads this
// form.
std::string encodeMap(const Map& map) {
    std::string out;
    putMap(out, map);
    return out;
}

void appendEncodedCount(std::string& out, std::uint64_t count) { putVarint(out, count); }

void appendEncodedEntry(std::string& out, std::string_view key, std::string_view encodedValue) {
    putString(out, key);
    out.append(encodedValue);
}

Map decodeMap(std::string_view bytes) {
    ValueReader r(bytes);
    Map m = r.map(0);
    if (!r.atEnd()) malformed("trailing bytes");
    return m;
}

}  // namespace cloud
