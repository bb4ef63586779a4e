#pragma once

// Paths, snapshots, writes and queries: the vocabulary shared by every store backend.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "value.h"

namespace cloud {

struct DocumentPath {
    std::string collection;
    std::string id;

    // "collection/id"; throws invalid-argument on anything else.
    static DocumentPath parse(const std::string& text);
    [[nodiscard]] std::string toString() const { return collection + "/" + id; }
    friend bool operator==(const DocumentPath&, const DocumentPath&) = default;
    friend auto operator<=>(const DocumentPath&, const DocumentPath&) = default;
};

// Collection names and document ids: non-empty, no '/', at most 1500 bytes, not "." or "..".
void validateSegment(const std::string& segment, const char* what);

// The version of a document is the store's commit sequence number of the commit that
// last wrote it; 0 means the document does not exist.
using Version = std::int64_t;

struct DocumentSnapshot {
    DocumentPath path;
    bool exists = false;
    Map data;
    Version version = 0;

    [[nodiscard]] const std::string& id() const { return path.id; }
    // The field's value, or nullptr when the document or the field is absent.
    [[nodiscard]] const Value* field(const std::string& key) const { return exists ? data.find(key) : nullptr; }
};

struct Write {
    enum class Kind { Set, Update, Delete };
    Kind kind = Kind::Set;
    DocumentPath path;
    Map data;  // may hold markers (server timestamp, array union)

    static Write set(DocumentPath p, Map m) { return {Kind::Set, std::move(p), std::move(m)}; }
    static Write update(DocumentPath p, Map m) { return {Kind::Update, std::move(p), std::move(m)}; }
    static Write remove(DocumentPath p) { return {Kind::Delete, std::move(p), {}}; }
};

// A commit applies only if every listed document still has the version it was read at.
struct ReadVersion {
    DocumentPath path;
    Version version = 0;
};

struct Filter {
    enum class Op { Equal, Less, LessOrEqual, Greater, GreaterOrEqual };
    std::string field;
    Op op = Op::Equal;
    Value value;
};

struct OrderBy {
    std::string field;
    bool descending = false;
};

struct Query {
    Query() = default;
    explicit Query(std::string c) : collection(std::move(c)) {}

    std::string collection;
    std::vector<Filter> filters;
    std::vector<OrderBy> orderBy;
    std::optional<std::size_t> limit;

    Query& where(std::string field, Filter::Op op, Value value) {
        filters.push_back({std::move(field), op, std::move(value)});
        return *this;
    }
    Query& order(std::string field, bool descending = false) {
        orderBy.push_back({std::move(field), descending});
        return *this;
    }
    Query& take(std::size_t n) {
        limit = n;
        return *this;
    }
};

struct QueryResult {
    std::vector<DocumentSnapshot> documents;
};

}  // namespace cloud
