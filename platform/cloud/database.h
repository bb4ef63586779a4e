#pragma once

// The store's backend interface: synchronous, safe to call from any thread. The
// embedded SQLite backend implements it today; a server backend slots in beside it.
// Failures are thrown as cloud::Error.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document.h"

namespace cloud {

// One document of a listing that goes on past damage.
struct ListedDocument {
    DocumentSnapshot snapshot;  // not existing when damaged
    std::string damage;         // why the stored document cannot be read; empty when it can
};

// What changed after a given commit sequence number.
struct ChangeBatch {
    Version latest = 0;                 // the newest commit seen
    std::vector<DocumentPath> changed;  // documents written by commits after the one asked about
    bool truncated = false;             // the log no longer reaches back that far: assume anything changed
};

class Database {
public:
    virtual ~Database() = default;

    virtual DocumentSnapshot get(const DocumentPath& path) = 0;
    virtual QueryResult query(const Query& query) = 0;

    // Applies all writes at once, or none. Fails with "aborted" when a document in
    // `reads` no longer has the version it was read at, with "not-found" when an
    // update targets a missing document. Returns the commit's sequence number.
    virtual Version commit(const std::vector<Write>& writes, const std::vector<ReadVersion>& reads = {}) = 0;

    // The newest commit sequence number.
    virtual Version latestVersion() = 0;
    // The documents written since `after`, by this or any other process.
    virtual ChangeBatch changesSince(Version after) = 0;

    // Every document of a collection in id order, for maintenance: a document whose
    // stored form cannot be read is listed with what is wrong instead of failing the
    // whole listing. This default reads through query(), where damage fails the call.
    virtual std::vector<ListedDocument> listCollection(const std::string& collection) {
        std::vector<ListedDocument> listed;
        for (auto& d : query(Query{collection}).documents) listed.push_back({std::move(d), {}});
        std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.snapshot.id() < b.snapshot.id(); });
        return listed;
    }
};

// Creates a document with a generated id; returns its path.
DocumentPath addDocument(Database& db, const std::string& collection, Map data);

}  // namespace cloud
