#include "write_apply.h"

#include <algorithm>

#include "error.h"
#include "value_codec.h"

namespace cloud {
namespace {

void checkNoMarkers(const Value& v, const std::string& where) {
    if (v.isMarker()) throw Error(code::kInvalidArgument, "A server timestamp or array union cannot be placed inside an array (" + where + ")");
    if (v.isArray())
        for (const auto& e : v.asArray()) checkNoMarkers(e, where);
    if (v.isMap())
        for (const auto& [k, e] : v.asMap()) checkNoMarkers(e, where);
}

void checkValue(const Value& v, const std::string& key) {
    if (v.isArray()) {
        for (const auto& e : v.asArray()) checkNoMarkers(e, key);
    } else if (v.isArrayUnion()) {
        for (const auto& e : v.asArrayUnion().elements) checkNoMarkers(e, key);
    } else if (v.isMap()) {
        for (const auto& [k, e] : v.asMap()) checkValue(e, key + "." + k);
    }
}

Value resolve(const Value& v, const Value* current, Timestamp now) {
    switch (v.type()) {
    case ValueType::ServerTimestamp: return Value(now);
    case ValueType::ArrayUnion: return Value(unionInto(current, v.asArrayUnion().elements));
    case ValueType::Map: {
        const Map* currentMap = current && current->isMap() ? &current->asMap() : nullptr;
        Map out;
        for (const auto& [k, e] : v.asMap()) out.set(k, resolve(e, currentMap ? currentMap->find(k) : nullptr, now));
        return Value(std::move(out));
    }
    default: return v;
    }
}

}  // namespace

void validateWrite(const Write& write) {
    validateSegment(write.path.collection, "collection name");
    validateSegment(write.path.id, "document id");
    for (const auto& [k, v] : write.data) {
        if (k.empty()) throw Error(code::kInvalidArgument, "A field name cannot be empty");
        checkValue(v, k);
    }
}

Array unionInto(const Value* current, const Array& elements) {
    Array out = current && current->isArray() ? current->asArray() : Array{};
    for (const auto& e : elements)
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    return out;
}

std::optional<Map> applyWrite(const std::optional<Map>& existing, const Write& write, Timestamp now) {
    switch (write.kind) {
    case Write::Kind::Delete: return std::nullopt;
    case Write::Kind::Set: {
        Map out;
        for (const auto& [k, v] : write.data) out.set(k, resolve(v, nullptr, now));
        return out;
    }
    case Write::Kind::Update: {
        if (!existing) throw Error(code::kNotFound, "No document to update: " + write.path.toString());
        Map out = *existing;
        for (const auto& [k, v] : write.data) out.set(k, resolve(v, existing->find(k), now));
        return out;
    }
    }
    return std::nullopt;
}

Map decodeDocument(const DocumentPath& path, std::string_view data) {
    try {
        return decodeMap(data);
    } catch (const Error& e) {
        throw Error(code::kDataLoss, "The document " + path.toString() + " is damaged: " + e.message());
    }
}

}  // namespace cloud
