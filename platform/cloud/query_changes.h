#pragma once

// A live query's results as changes: what the result gained, what changed in it and
// what left it since the previous delivery. The first delivery adds every document
// of the current result. A receiver that wants the whole result keeps a LiveResult
// and applies each delivery to it.

#include <map>
#include <string>
#include <vector>

#include "document.h"

namespace cloud {

struct DocumentChange {
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    // The document as it is now; for a removal, the document as it was last delivered
    // (its path and version; its data only when the sender still had it).
    DocumentSnapshot document;
};

struct QueryChanges {
    bool initial = false;  // the first delivery of a listener: every change is an addition
    std::vector<DocumentChange> changes;
};

// Folds deliveries that have not been handed over yet into one: a document added and
// then removed again disappears, one removed and added back is modified, and only its
// newest state is kept.
class ChangeMerger {
public:
    void add(QueryChanges changes);
    [[nodiscard]] bool empty() const { return !initial_ && order_.empty(); }
    // The merged changes, in the order the documents were first touched; empties the merger.
    QueryChanges take();

private:
    struct Entry {
        bool wasPresent = false;  // in the result the receiver holds
        bool present = false;
        DocumentSnapshot document;
    };
    bool initial_ = false;
    std::vector<std::string> order_;
    std::map<std::string, Entry> entries_;
};

// The whole current result of a live query, kept up to date from its changes.
class LiveResult {
public:
    void apply(const QueryChanges& changes);
    [[nodiscard]] std::size_t size() const { return documents_.size(); }
    [[nodiscard]] const std::map<std::string, DocumentSnapshot>& byId() const { return documents_; }
    // Every document in the query's order.
    [[nodiscard]] std::vector<DocumentSnapshot> documents(const Query& query) const;

private:
    std::map<std::string, DocumentSnapshot> documents_;
};

// What a listener holding `before` (document ids of `collection` with the versions
// delivered) has to be told so that it holds `after`; `before` becomes the state of `after`.
QueryChanges diffResult(const std::string& collection, std::map<std::string, Version>& before, const QueryResult& after);

}  // namespace cloud
