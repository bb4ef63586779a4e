#pragma once

// The values a document holds. An integer stays an integer and a double stays a
// double through every write and read; comparisons treat the two as numbers.

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cloud {

class Value;

// Microseconds since the Unix epoch, UTC.
struct Timestamp {
    std::int64_t micros = 0;
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

struct Bytes {
    std::string data;  // raw octets
    friend bool operator==(const Bytes&, const Bytes&) = default;
};

using Array = std::vector<Value>;

// A map that keeps its keys in insertion order, so a document reads back with the
// key order it was written with. Most documents hold a few dozen keys, which are
// searched linearly; from kIndexedFrom keys on, a hash index of positions keeps
// each look-up (and so building a map key by key) constant time.
class Map {
public:
    using Entry = std::pair<std::string, Value>;

    Map() = default;
    Map(std::initializer_list<Entry> entries);

    [[nodiscard]] const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Inserts at the end or replaces in place.
    void set(std::string key, Value value);
    bool erase(std::string_view key);

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] auto begin() const { return entries_.begin(); }
    [[nodiscard]] auto end() const { return entries_.end(); }

    // Equal when they hold the same keys with equal values, in any order.
    friend bool operator==(const Map& a, const Map& b);

    static constexpr std::size_t kIndexedFrom = 32;

private:
    static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
    [[nodiscard]] std::size_t position(std::string_view key) const;
    void rebuildIndex();
    void indexEntry(std::size_t pos);

    std::vector<Entry> entries_;
    // Open addressing over positions in entries_, stored plus one (0 is a free slot);
    // empty below kIndexedFrom keys. A power of two at least twice the entry count.
    std::vector<std::size_t> slots_;
};

// Write-only markers: the store replaces them when it applies a write.
struct ServerTimestamp {
    friend bool operator==(const ServerTimestamp&, const ServerTimestamp&) = default;
};
struct ArrayUnion {
    Array elements;
    friend bool operator==(const ArrayUnion& a, const ArrayUnion& b);
};

enum class ValueType { Null, Bool, Integer, Double, Timestamp, Text, Bytes, Array, Map, ServerTimestamp, ArrayUnion };

class Value {
public:
    Value() : v_(std::monostate{}) {}
    Value(std::nullptr_t) : v_(std::monostate{}) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(std::int64_t{i}) {}
    Value(long i) : v_(std::int64_t{i}) {}
    Value(long long i) : v_(std::int64_t{i}) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Timestamp t) : v_(t) {}
    Value(Bytes b) : v_(std::move(b)) {}
    Value(Array a) : v_(std::make_shared<const Array>(std::move(a))) {}
    Value(Map m) : v_(std::make_shared<const Map>(std::move(m))) {}
    Value(ServerTimestamp s) : v_(s) {}
    Value(ArrayUnion u) : v_(std::make_shared<const ArrayUnion>(std::move(u))) {}

    [[nodiscard]] ValueType type() const { return static_cast<ValueType>(v_.index()); }
    [[nodiscard]] bool isNull() const { return type() == ValueType::Null; }
    [[nodiscard]] bool isBool() const { return type() == ValueType::Bool; }
    [[nodiscard]] bool isInteger() const { return type() == ValueType::Integer; }
    [[nodiscard]] bool isDouble() const { return type() == ValueType::Double; }
    [[nodiscard]] bool isNumber() const { return isInteger() || isDouble(); }
    [[nodiscard]] bool isTimestamp() const { return type() == ValueType::Timestamp; }
    [[nodiscard]] bool isText() const { return type() == ValueType::Text; }
    [[nodiscard]] bool isBytes() const { return type() == ValueType::Bytes; }
    [[nodiscard]] bool isArray() const { return type() == ValueType::Array; }
    [[nodiscard]] bool isMap() const { return type() == ValueType::Map; }
    [[nodiscard]] bool isServerTimestamp() const { return type() == ValueType::ServerTimestamp; }
    [[nodiscard]] bool isArrayUnion() const { return type() == ValueType::ArrayUnion; }
    [[nodiscard]] bool isMarker() const { return type() == ValueType::ServerTimestamp || type() == ValueType::ArrayUnion; }

    // Accessors assume the type was checked; they throw std::bad_variant_access otherwise.
    [[nodiscard]] bool asBool() const { return std::get<bool>(v_); }
    [[nodiscard]] std::int64_t asInteger() const { return std::get<std::int64_t>(v_); }
    [[nodiscard]] double asDouble() const { return std::get<double>(v_); }
    // An integer or a double, as a double.
    [[nodiscard]] double asNumber() const { return isInteger() ? static_cast<double>(asInteger()) : asDouble(); }
    [[nodiscard]] const std::string& asText() const { return std::get<std::string>(v_); }
    [[nodiscard]] Timestamp asTimestamp() const { return std::get<Timestamp>(v_); }
    [[nodiscard]] const Bytes& asBytes() const { return std::get<Bytes>(v_); }
    [[nodiscard]] const Array& asArray() const { return *std::get<std::shared_ptr<const Array>>(v_); }
    [[nodiscard]] const Map& asMap() const { return *std::get<std::shared_ptr<const Map>>(v_); }
    [[nodiscard]] const ArrayUnion& asArrayUnion() const { return *std::get<std::shared_ptr<const ArrayUnion>>(v_); }

    // Value equality of the store: integers and doubles compare by value (0 == 0.0),
    // NaN equals NaN, maps compare regardless of key order.
    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::int64_t, double, Timestamp, std::string, Bytes, std::shared_ptr<const Array>,
                 std::shared_ptr<const Map>, ServerTimestamp, std::shared_ptr<const ArrayUnion>>
        v_;
};

// The store's one total order of values:
// null < bool < numbers < timestamp < text < bytes < array < map.
// Numbers compare by value across integers and doubles, NaN below every other number.
// Text compares by UTF-8 bytes, arrays element by element, maps by their sorted keys.
std::weak_ordering compareValues(const Value& a, const Value& b);

// The rank of a value's type in the total order; integers and doubles share one.
int typeRank(const Value& v);

const char* typeName(ValueType type);

}  // namespace cloud
