#pragma once

// The store's side of one live query: which documents its listener holds, and what
// a commit's changed documents do to that result. Without a limit each changed
// document is judged on its own; with a limit the query runs again, but only when a
// changed document was in the result or would now sort inside it.

#include <functional>
#include <map>
#include <optional>

#include "database.h"
#include "query_changes.h"

namespace cloud {

class LiveQuery {
public:
    // A changed document's current state, shared by every listener of one batch of commits.
    using Lookup = std::function<const DocumentSnapshot&(const DocumentPath&)>;

    explicit LiveQuery(Query query) : query_(std::move(query)) {}
    [[nodiscard]] const Query& query() const { return query_; }
    [[nodiscard]] bool started() const { return started_; }

    // Runs the whole query and tells what differs from what the listener holds; the
    // first call gives the initial result.
    QueryChanges refresh(Database& db);
    // The changes that commits which wrote `changed` make to the result.
    QueryChanges update(Database& db, const std::vector<DocumentPath>& changed, const Lookup& lookup);

private:
    [[nodiscard]] bool matches(const DocumentSnapshot& s) const;

    Query query_;
    bool started_ = false;
    std::map<std::string, Version> held_;
    std::optional<DocumentSnapshot> boundary_;  // with a limit reached: the result's last document
};

}  // namespace cloud
