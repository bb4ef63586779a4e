/*
 * Implements Map's insertion-ordered storage with a hash index built once it is large, and the
 * store's ordering of values. Map::position is the one look-up path: a linear scan while slots_ is
 * empty, otherwise linear probing over slots_. find, set and erase all go through it, and set and
 * erase keep slots_ in step with entries_. compareValues orders first by typeRank, then by rules
 * for each type, and Value equality reuses it except between two maps.
 */
#include "value.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace cloud {

Map::Map(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}

std::size_t Map::position(std::string_view key) const {
    if (slots_.empty()) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key) return i;
        return kNoPosition;
    }
    const std::size_t mask = slots_.size() - 1;
    // Probing stops at the first free slot, and because slots_ is kept at least twice the entry
    // count, one always exists.
    for (std::size_t i = std::hash<std::string_view>{}(key)&mask;; i = (i + 1) & mask) {
        const std::size_t slot = slots_[i];
        if (slot == 0) return kNoPosition;
        if (entries_[slot - 1].first == key) return slot - 1;
    }
}

// Takes an entry whose key is not yet indexed and places it in the first free slot from its hash.
void Map::indexEntry(std::size_t pos) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(entries_[pos].first) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = pos + 1;
}

void Map::rebuildIndex() {
    slots_.clear();
    if (entries_.size() < kIndexedFrom) return;
    // n starts at 64 and doubles while it is below twice the entry count, so 32 entries get 64
    // slots and 33 get 128.
    std::size_t n = 2 * kIndexedFrom;
    while (n < 2 * entries_.size()) n *= 2;
    slots_.assign(n, 0);
    for (std::size_t pos = 0; pos < entries_.size(); ++pos) indexEntry(pos);
}

const Value* Map::find(std::string_view key) const {
    const std::size_t pos = position(key);
    return pos == kNoPosition ? nullptr : &entries_[pos].second;
}

Value* Map::find(std::string_view key) {
    const std::size_t pos = position(key);
    return pos == kNoPosition ? nullptr : &entries_[pos].second;
}

// An existing key keeps its position. Adding the 32nd key builds the index with 64 slots, and the
// 33rd finds 66 > 64 and rebuilds with 128. Keys up to the 64th are then indexed one at a time.
void Map::set(std::string key, Value value) {
    if (const std::size_t pos = position(key); pos != kNoPosition) {
        entries_[pos].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    // Doubling the slots whenever they would be more than half full keeps growth linear.
    if (!slots_.empty() && 2 * entries_.size() <= slots_.size())
        indexEntry(entries_.size() - 1);
    else if (entries_.size() >= kIndexedFrom)
        rebuildIndex();
}

bool Map::erase(std::string_view key) {
    const std::size_t pos = position(key);
    if (pos == kNoPosition) return false;
    // Every later position shifts down by one. Falling below kIndexedFrom entries leaves slots_
    // empty, which brings back the linear scan.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
    // Every later position moved: erasing is linear anyway, and rare.
    rebuildIndex();
    return true;
}

// set replaces existing keys, so keys within a Map are unique. Equal sizes, plus every key of a
// found in b with an equal value, therefore mean the same key set.
bool operator==(const Map& a, const Map& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const Value* other = b.find(key);
        if (!other || !(*other == value)) return false;
    }
    return true;
}

bool operator==(const ArrayUnion& a, const ArrayUnion& b) { return a.elements == b.elements; }

int typeRank(const Value& v) {
    switch (v.type()) {
        case ValueType::Null:
            return 0;
        case ValueType::Bool:
            return 1;
        case ValueType::Integer:
        case ValueType::Double:
            return 2;
        case ValueType::Timestamp:
            return 3;
        case ValueType::Text:
            return 4;
        case ValueType::Bytes:
            return 5;
        case ValueType::Array:
            return 6;
        case ValueType::Map:
            return 7;
        case ValueType::ServerTimestamp:
            return 8;
        case ValueType::ArrayUnion:
            return 9;
    }
    return 10;
}

const char* typeName(ValueType type) {
    switch (type) {
        case ValueType::Null:
            return "null";
        case ValueType::Bool:
            return "bool";
        case ValueType::Integer:
            return "integer";
        case ValueType::Double:
            return "double";
        case ValueType::Timestamp:
            return "timestamp";
        case ValueType::Text:
            return "text";
        case ValueType::Bytes:
            return "bytes";
        case ValueType::Array:
            return "array";
        case ValueType::Map:
            return "map";
        case ValueType::ServerTimestamp:
            return "server timestamp";
        case ValueType::ArrayUnion:
            return "array union";
    }
    return "unknown";
}

namespace {

// Compares an integer with a double exactly, without rounding the integer.
std::weak_ordering compareIntDouble(std::int64_t i, double d) {
    if (std::isnan(d)) return std::weak_ordering::greater;  // NaN sorts below every number
    // 2^63 as a double; every double at or above it is larger than any int64.
    constexpr double two63 = 9223372036854775808.0;
    // -2^63 itself falls through and converts exactly to the smallest int64.
    if (d >= two63) return std::weak_ordering::less;
    if (d < -two63) return std::weak_ordering::greater;
    // For i = 3 and d = 3.5, both truncate to 3 and d > t makes i less; for i = -3 and d = -3.5, d
    // < t makes i greater. Converting i to a double would instead make 2^53 + 1 equal to 2^53.
    const double t = std::trunc(d);
    const auto ti = static_cast<std::int64_t>(t);  // exact: |t| < 2^63 and t is integral
    if (i < ti) return std::weak_ordering::less;
    if (i > ti) return std::weak_ordering::greater;
    // Same integral part: the fraction decides.
    if (d > t) return std::weak_ordering::less;
    if (d < t) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

std::weak_ordering compareDoubles(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    // Two NaNs are equivalent, so NaNs form one group when sorted and the ordering's rules still
    // hold.
    if (na || nb) {
        if (na && nb) return std::weak_ordering::equivalent;
        return na ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    if (a < b) return std::weak_ordering::less;
    if (a > b) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;  // also 0.0 and -0.0
}

std::weak_ordering compareNumbers(const Value& a, const Value& b) {
    if (a.isInteger() && b.isInteger()) return a.asInteger() <=> b.asInteger();
    if (a.isDouble() && b.isDouble()) return compareDoubles(a.asDouble(), b.asDouble());
    if (a.isInteger()) return compareIntDouble(a.asInteger(), b.asDouble());
    // Here a is the double. For a = 2.5 and b = 3, compareIntDouble(3, 2.5) is greater, and 0 <=>
    // greater turns it into less.
    return 0 <=> compareIntDouble(b.asInteger(), a.asDouble());
}

std::weak_ordering compareStrings(const std::string& a, const std::string& b) {
    // Byte order of UTF-8 is code point order.
    const int c = a.compare(b);
    return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

// The pointers point into m and stay valid only while m is unchanged.
std::vector<const Map::Entry*> sortedEntries(const Map& m) {
    std::vector<const Map::Entry*> out;
    out.reserve(m.size());
    for (const auto& e : m) out.push_back(&e);
    std::sort(out.begin(), out.end(), [](const auto* x, const auto* y) { return x->first < y->first; });
    return out;
}

}  // namespace

std::weak_ordering compareValues(const Value& a, const Value& b) {
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb) return ra <=> rb;
    switch (a.type()) {
        case ValueType::Null:
        case ValueType::ServerTimestamp:
            // These carry no payload, so any two of the same type are equivalent.
            return std::weak_ordering::equivalent;
        case ValueType::Bool:
            return a.asBool() <=> b.asBool();
        case ValueType::Integer:
        case ValueType::Double:
            return compareNumbers(a, b);
        case ValueType::Timestamp:
            return a.asTimestamp().micros <=> b.asTimestamp().micros;
        case ValueType::Text:
            return compareStrings(a.asText(), b.asText());
        case ValueType::Bytes:
            return compareStrings(a.asBytes().data, b.asBytes().data);
        case ValueType::Array: {
            const Array& x = a.asArray();
            const Array& y = b.asArray();
            const std::size_t n = std::min(x.size(), y.size());
            for (std::size_t i = 0; i < n; ++i)
                if (auto c = compareValues(x[i], y[i]); c != 0) return c;
            return x.size() <=> y.size();
        }
        case ValueType::Map: {
            // Entries are compared in key order, key before value. A map whose sorted entries are
            // a prefix of the other's is less, so {a: 1} < {a: 1, b: 0}.
            const auto x = sortedEntries(a.asMap());
            const auto y = sortedEntries(b.asMap());
            const std::size_t n = std::min(x.size(), y.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (auto c = compareStrings(x[i]->first, y[i]->first); c != 0) return c;
                if (auto c = compareValues(x[i]->second, y[i]->second); c != 0) return c;
            }
            return x.size() <=> y.size();
        }
        case ValueType::ArrayUnion:
            // Array unions are ordered as arrays of their elements, each wrapped in a temporary
            // Value.
            return compareValues(Value(a.asArrayUnion().elements), Value(b.asArrayUnion().elements));
    }
    return std::weak_ordering::equivalent;
}

bool operator==(const Value& a, const Value& b) {
    // Two maps use Map equality, which looks keys up instead of sorting both. Any other pair is
    // equal when compareValues finds them equivalent, so 0 == 0.0, -0.0 == 0.0 and NaN == NaN.
    if (a.isMap() && b.isMap()) return a.asMap() == b.asMap();
    return compareValues(a, b) == 0;
}

}  // namespace cloud
