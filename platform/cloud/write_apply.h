#pragma once

// How a write changes a document, and how a stored one is read back, independent of
// where documents are kept.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document.h"

namespace cloud {

// Checks a write before anything is applied: valid path, markers only where they
// can be resolved. Throws invalid-argument.
void validateWrite(const Write& write);

// The document after the write; nullopt when it is deleted. Throws not-found for an
// update of a missing document. `now` is the commit time for server timestamps.
std::optional<Map> applyWrite(const std::optional<Map>& existing, const Write& write, Timestamp now);

// An update applied to a document in its stored (encoded) form: the fields it does not
// name are copied as they are stored, without being decoded; an array union steps
// through the stored list's bytes (see encodedArrayUnion), and only a map is decoded to
// build on. Same result as applyWrite on the decoded document.
struct EncodedUpdate {
    struct Field {
        std::string key;
        std::optional<std::string_view> before;  // the stored value (into the stored form), when there was one
        std::string afterEncoded;
    };
    std::string document;       // the new encoded document
    std::vector<Field> fields;  // the fields the update named, in its order
};
// Damage of the stored form is thrown as data-loss naming the document.
EncodedUpdate applyUpdateEncoded(std::string_view stored, const Write& update, Timestamp now);

// Values with the array union appended to `current` (an array, or anything else,
// which is replaced): each element is appended unless an equal one is already there.
Array unionInto(const Value* current, const Array& elements);

// The stored (encoded) form of a document read back; damage is thrown as data-loss
// naming the document, so whoever meets it knows which one to repair or delete.
Map decodeDocument(const DocumentPath& path, std::string_view data);

}  // namespace cloud
