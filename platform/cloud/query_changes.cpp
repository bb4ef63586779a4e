/*
 * Turns live query results into change lists and back. diffResult compares a listener's delivered
 * id-to-version map with a fresh result. ChangeMerger folds pending deliveries into one.
 * LiveResult rebuilds the full result from the deliveries applied to it, and an initial delivery
 * makes it drop whatever it held before.
 */
#include "query_changes.h"

#include <algorithm>

#include "query_match.h"

namespace cloud {

void ChangeMerger::add(QueryChanges changes) {
    initial_ = initial_ || changes.initial;
    for (auto& c : changes.changes) {
        auto [it, fresh] = entries_.try_emplace(c.document.id());
        Entry& e = it->second;
        if (fresh) {
            order_.push_back(c.document.id());
            // Only a document's first change decides whether the receiver already holds it:
            // anything but an addition means it does. For example, Removed then Added gives
            // wasPresent true and present true, so take reports Modified.
            e.wasPresent = c.type != DocumentChange::Type::Added;
        }
        e.present = c.type != DocumentChange::Type::Removed;
        e.document = std::move(c.document);
    }
}

QueryChanges ChangeMerger::take() {
    QueryChanges out;
    out.initial = initial_;
    out.changes.reserve(order_.size());
    for (const auto& id : order_) {
        Entry& e = entries_.at(id);
        // A document added and then removed has neither flag set, so it is dropped without
        // producing any change.
        if (e.present)
            out.changes.push_back({e.wasPresent ? DocumentChange::Type::Modified : DocumentChange::Type::Added, std::move(e.document)});
        else if (e.wasPresent)
            out.changes.push_back({DocumentChange::Type::Removed, std::move(e.document)});
    }
    initial_ = false;
    order_.clear();
    entries_.clear();
    return out;
}

void LiveResult::apply(const QueryChanges& changes) {
    if (changes.initial) documents_.clear();
    for (const auto& c : changes.changes) {
        if (c.type == DocumentChange::Type::Removed)
            documents_.erase(c.document.id());
        else
            documents_.insert_or_assign(c.document.id(), c.document);
    }
}

std::vector<DocumentSnapshot> LiveResult::documents(const Query& query) const {
    std::vector<DocumentSnapshot> out;
    out.reserve(documents_.size());
    for (const auto& [id, d] : documents_) out.push_back(d);
    Query unlimited = query;
    unlimited.limit.reset();  // the sender has applied the limit already
    orderAndLimit(unlimited, out);
    return out;
}

QueryChanges diffResult(const std::string& collection, std::map<std::string, Version>& before, const QueryResult& after) {
    QueryChanges out;
    std::map<std::string, Version> now;
    for (const auto& d : after.documents) {
        now.emplace(d.id(), d.version);
        auto it = before.find(d.id());
        if (it == before.end())
            out.changes.push_back({DocumentChange::Type::Added, d});
        else if (it->second != d.version)
            out.changes.push_back({DocumentChange::Type::Modified, d});
    }
    // Ids delivered earlier but absent from the new result become removals that carry only the
    // path and the last delivered version.
    for (const auto& [id, version] : before)
        if (!now.count(id)) {
            DocumentSnapshot gone;
            gone.path = {collection, id};
            gone.version = version;
            out.changes.push_back({DocumentChange::Type::Removed, std::move(gone)});
        }
    // Replacing before only after both loops keeps the removal scan on the old state; the next
    // call then compares against this result.
    before = std::move(now);
    return out;
}

}  // namespace cloud
