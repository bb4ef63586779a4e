/*
 * Validates writes and applies them to documents, resolving server-timestamp and array-union
 * markers against the current document. applyWrite works on a decoded Map. applyUpdateEncoded
 * reaches the same result on the stored bytes: it decodes only the stored values of map fields it
 * updates and copies each unnamed entry as it is stored. Decoding damage is thrown again as
 * data-loss naming the document.
 */
#include "write_apply.h"

#include <algorithm>

#include "encoded_fields.h"
#include "error.h"
#include "value_codec.h"

namespace cloud {
namespace {

// Rejects any marker anywhere below an array element, however deep inside nested maps or arrays.
void checkNoMarkers(const Value& v, const std::string& where) {
    if (v.isMarker())
        throw Error(code::kInvalidArgument, "A server timestamp or array union cannot be placed inside an array (" + where + ")");
    if (v.isArray())
        for (const auto& e : v.asArray()) checkNoMarkers(e, where);
    if (v.isMap())
        for (const auto& [k, e] : v.asMap()) checkNoMarkers(e, where);
}

// Markers may sit at a field's top level or inside maps, but not within arrays or union elements.
// The key grows as maps are entered, so a marker in a list under field a's map key b is reported
// as "a.b".
void checkValue(const Value& v, const std::string& key) {
    if (v.isArray()) {
        for (const auto& e : v.asArray()) checkNoMarkers(e, key);
    } else if (v.isArrayUnion()) {
        for (const auto& e : v.asArrayUnion().elements) checkNoMarkers(e, key);
    } else if (v.isMap()) {
        for (const auto& [k, e] : v.asMap()) checkValue(e, key + "." + k);
    }
}

// A map is rebuilt from the write's keys alone, each resolved against the same key of the current
// map. For example, a field whose current value is {a:1, b:[1]}, written as {b: union [2]},
// becomes {b:[1,2]}, and a is dropped.
Value resolve(const Value& v, const Value* current, Timestamp now) {
    switch (v.type()) {
        case ValueType::ServerTimestamp:
            return Value(now);
        case ValueType::ArrayUnion:
            return Value(unionInto(current, v.asArrayUnion().elements));
        case ValueType::Map: {
            const Map* currentMap = current && current->isMap() ? &current->asMap() : nullptr;
            Map out;
            for (const auto& [k, e] : v.asMap()) out.set(k, resolve(e, currentMap ? currentMap->find(k) : nullptr, now));
            return Value(std::move(out));
        }
        default:
            return v;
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

// Duplicates among the new elements are also dropped, since each is searched for in the growing
// result: current [1,2] with [2,3,3] gives [1,2,3].
Array unionInto(const Value* current, const Array& elements) {
    Array out = current && current->isArray() ? current->asArray() : Array{};
    for (const auto& e : elements)
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    return out;
}

std::optional<Map> applyWrite(const std::optional<Map>& existing, const Write& write, Timestamp now) {
    switch (write.kind) {
        case Write::Kind::Delete:
            return std::nullopt;
        // A set ignores the existing document, so a union here yields only its own elements,
        // without duplicates.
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

EncodedUpdate applyUpdateEncoded(std::string_view stored, const Write& update, Timestamp now) {
    EncodedUpdate out;
    try {
        const std::vector<EncodedField> fields = splitFields(stored);
        auto storedValue = [&](std::string_view key) -> std::optional<std::string_view> {
            for (const auto& f : fields)
                if (f.key == key) return f.value;
            return std::nullopt;
        };
        // Each named field's new value; an array union is worked on the stored bytes (a
        // long list is neither decoded nor encoded again), a map with what it builds on.
        out.fields.reserve(update.data.size());
        for (const auto& [key, value] : update.data) {
            const std::optional<std::string_view> before = storedValue(key);
            std::string after;
            if (value.isArrayUnion()) {
                after = encodedArrayUnion(before, value.asArrayUnion().elements);
            } else if (value.isMap() && before) {
                const Value current = decodeValue(*before);
                after = encodeValue(resolve(value, &current, now));
            } else {
                after = encodeValue(resolve(value, nullptr, now));
            }
            // before is a view into stored, so the caller's buffer must outlive the returned
            // fields.
            out.fields.push_back({key, before, std::move(after)});
        }
        // The map's count, then its entries: stored ones in place, new keys at the end, as
        // Map::set orders them.
        auto changed = [&](std::string_view key) -> const EncodedUpdate::Field* {
            for (const auto& f : out.fields)
                if (f.key == key) return &f;
            return nullptr;
        };
        // The new count is the stored count plus the keys that were absent. For example, stored
        // {a,b} updated with {b,c} gives 3: a is copied, b is rewritten in place, and c is
        // appended.
        std::size_t added = 0;
        for (const auto& f : out.fields)
            if (!f.before) ++added;
        out.document.reserve(stored.size() + 64);
        appendEncodedCount(out.document, fields.size() + added);
        for (const auto& f : fields) {
            if (const EncodedUpdate::Field* c = changed(f.key))
                appendEncodedEntry(out.document, c->key, c->afterEncoded);
            else
                out.document.append(f.entry);
        }
        for (const auto& f : out.fields)
            if (!f.before) appendEncodedEntry(out.document, f.key, f.afterEncoded);
    } catch (const Error& e) {
        // Only data-loss is thrown again with the document's path; other errors pass through
        // unchanged.
        if (e.code() != code::kDataLoss) throw;
        throw Error(code::kDataLoss, "The document " + update.path.toString() + " is damaged: " + e.message());
    }
    return out;
}

Map decodeDocument(const DocumentPath& path, std::string_view data) {
    try {
        return decodeMap(data);
    } catch (const Error& e) {
        throw Error(code::kDataLoss, "The document " + path.toString() + " is damaged: " + e.message());
    }
}

}  // namespace cloud
