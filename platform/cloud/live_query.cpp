/*
 * Keeps one live query's result in step with commits. refresh reruns the query, diffs it against
 * the ids and versions held in held_, and records the boundary. update falls back to refresh until
 * the first refresh has run. After that it either patches held_ document by document or, when the
 * query has a limit, decides whether to rerun.
 */
#include "live_query.h"

#include "query_match.h"

namespace cloud {

bool LiveQuery::matches(const DocumentSnapshot& s) const {
    return s.exists && matchesFilters(query_, s.data) && hasOrderKeys(query_, s.data);
}

QueryChanges LiveQuery::refresh(Database& db) {
    const QueryResult result = db.query(query_);
    QueryChanges changes = diffResult(query_.collection, held_, result);
    changes.initial = !started_;
    started_ = true;
    boundary_.reset();
    // When the limit is reached, a changed document can enter the result only by sorting before
    // the last one. A shorter result sets no boundary, so any match reruns the query.
    if (query_.limit && result.documents.size() >= *query_.limit && !result.documents.empty()) boundary_ = result.documents.back();
    return changes;
}

QueryChanges LiveQuery::update(Database& db, const std::vector<DocumentPath>& changed, const Lookup& lookup) {
    if (!started_) return refresh(db);
    if (query_.limit) {
        for (const auto& p : changed) {
            if (p.collection != query_.collection) continue;
            // A held document may have moved or left, and then another must fill its place, so
            // only a rerun can tell.
            if (held_.count(p.id)) return refresh(db);
            const DocumentSnapshot& s = lookup(p);
            if (matches(s) && (!boundary_ || sortsBefore(query_, s, *boundary_))) return refresh(db);
        }
        return {};
    }
    QueryChanges out;
    for (const auto& p : changed) {
        if (p.collection != query_.collection) continue;
        const DocumentSnapshot& s = lookup(p);
        auto it = held_.find(p.id);
        if (matches(s)) {
            if (it == held_.end()) {
                held_.emplace(p.id, s.version);
                out.changes.push_back({DocumentChange::Type::Added, s});
            } else if (it->second != s.version) {
                it->second = s.version;
                out.changes.push_back({DocumentChange::Type::Modified, s});
            }
        } else if (it != held_.end()) {
            DocumentSnapshot gone;
            gone.path = p;
            // The removal carries the last version the listener was sent, because the current
            // snapshot no longer matches.
            gone.version = it->second;
            held_.erase(it);
            out.changes.push_back({DocumentChange::Type::Removed, std::move(gone)});
        }
    }
    return out;
}

}  // namespace cloud
