/*
 * Builds the byte keys of sort_key.h. Each value writes its type's rank tag, then a payload whose
 * big-endian or escaped bytes keep its order, recursing into arrays and maps. All encoders append
 * to one string and stop adding elements once it reaches the limit; sortKey then cuts it to
 * exactly that length.
 */
#include "sort_key.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace cloud {
namespace {

// One tag per type rank, indexed by typeRank. They rise with rank and leave gaps, so a tag plus
// one is no rank's tag.
constexpr unsigned char kRankTag[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0};

void putBigEndian(std::string& out, std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// Escapes 0x00 so that the terminator 0x00 0x01 sorts below any continuation.
void putTerminated(std::string& out, const std::string& s) {
    for (char c : s) {
        out.push_back(c);
        if (c == '\0') out.push_back(static_cast<char>(0xff));
    }
    out.push_back('\0');
    out.push_back('\x01');
}

// Sets the sign bit of a non-negative double and flips every bit of a negative one, so unsigned
// order follows the numbers: 1.0 (0x3FF0…) becomes 0xBFF0…, and -1.0 (0xBFF0…) becomes 0x400F…,
// below it.
std::uint64_t orderableDouble(double d) {
    if (d == 0.0) d = 0.0;  // -0.0 sorts with 0.0
    const auto bits = std::bit_cast<std::uint64_t>(d);
    return (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
}

void putNumber(std::string& out, const Value& v) {
    if (v.isDouble() && std::isnan(v.asDouble())) {
        out.push_back('\0');  // NaN below every other number
        return;
    }
    out.push_back('\x01');
    if (v.isDouble()) {
        putBigEndian(out, orderableDouble(v.asDouble()));
        // Zero distance after the sign-bit XOR, the same suffix an exactly equal integer gets.
        putBigEndian(out, 0x8000000000000000ULL);
        return;
    }
    // An integer sorts by its nearest double, then by the exact distance from it, so
    // integers beyond 2^53 keep their order and still compare equal to doubles.
    const std::int64_t i = v.asInteger();
    const double d = static_cast<double>(i);
    constexpr double two63 = 9223372036854775808.0;
    // Integers near the top round up to 2^63, which no int64 can hold.
    const std::int64_t diff = d >= two63 ? (i - INT64_MAX) - 1 : i - static_cast<std::int64_t>(d);
    putBigEndian(out, orderableDouble(d));
    putBigEndian(out, static_cast<std::uint64_t>(diff) ^ 0x8000000000000000ULL);
}

void put(std::string& out, const Value& v, std::size_t limit) {
    // Checked before each value, not each byte: a value may run past the limit, and sortKey trims
    // the excess.
    if (out.size() >= limit) return;
    out.push_back(static_cast<char>(kRankTag[typeRank(v)]));
    switch (v.type()) {
        case ValueType::Null:
        case ValueType::ServerTimestamp:
            break;
        case ValueType::Bool:
            out.push_back(v.asBool() ? '\x01' : '\0');
            break;
        case ValueType::Integer:
        case ValueType::Double:
            putNumber(out, v);
            break;
        case ValueType::Timestamp:
            // Flipping the sign bit puts negative microseconds below zero in unsigned order: -1
            // gives 0x7FFF…, 0 gives 0x8000….
            putBigEndian(out, static_cast<std::uint64_t>(v.asTimestamp().micros) ^ 0x8000000000000000ULL);
            break;
        case ValueType::Text:
            putTerminated(out, v.asText());
            break;
        case ValueType::Bytes:
            putTerminated(out, v.asBytes().data);
            break;
        case ValueType::Array:
        case ValueType::ArrayUnion: {
            const Array& a = v.isArray() ? v.asArray() : v.asArrayUnion().elements;
            for (const auto& e : a) {
                if (out.size() >= limit) return;
                put(out, e, limit);
            }
            // 0x00 is below every tag, so an array that is a prefix of another sorts first.
            out.push_back('\0');
            break;
        }
        case ValueType::Map: {
            std::vector<const Map::Entry*> entries;
            for (const auto& e : v.asMap()) entries.push_back(&e);
            std::sort(entries.begin(), entries.end(), [](auto* x, auto* y) { return x->first < y->first; });
            for (const auto* e : entries) {
                if (out.size() >= limit) return;
                // 0x01 sorts above the closing 0x00, so a map with fewer leading keys sorts first.
                out.push_back('\x01');
                putTerminated(out, e->first);
                put(out, e->second, limit);
            }
            out.push_back('\0');
            break;
        }
    }
}

}  // namespace

std::string sortKey(const Value& value, std::size_t limit) {
    std::string out;
    put(out, value, limit);
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::string typeLowerBound(const Value& sample) { return std::string(1, static_cast<char>(kRankTag[typeRank(sample)])); }

// Every key of this rank begins with its tag, so this one byte sorts above all of them.
std::string typeUpperBound(const Value& sample) { return std::string(1, static_cast<char>(kRankTag[typeRank(sample)] + 1)); }

}  // namespace cloud
