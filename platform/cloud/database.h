#pragma once

// The store's backend interface: synchronous, safe to call from any thread. The
// embedded SQLite backend and the PostgreSQL server backend implement it.
// Failures are thrown as cloud::Error.

#include <algorithm>
#include <chrono>
#include <functional>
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

// One document of a listing as the store keeps it: its encoded form (value_codec.h), valid
// during the visit only and not yet read (decodeDocument reads it and names any damage).
struct EncodedDocument {
    const DocumentPath& path;
    Version version = 0;
    std::string_view data;  // empty (which no encoded form is) when it cannot be gathered
};

// What changed after a given commit sequence number.
struct ChangeBatch {
    Version latest = 0;                 // the newest commit seen
    std::vector<DocumentPath> changed;  // documents written by commits after the one asked about
    bool truncated = false;             // the log no longer reaches back that far: assume anything changed
};

// Wakes whoever watches a store for commits. wait() returns when the store may have
// changed since the previous wait() returned (spurious returns are allowed), or when
// interrupt() was called in between; interrupt() is safe from any thread and is
// not lost when nobody is waiting yet.
class ChangeSignal {
public:
    virtual ~ChangeSignal() = default;
    virtual void wait() = 0;
    virtual void interrupt() = 0;
};

// The sum of one field over the documents an aggregation counts.
struct FieldSum {
    double total = 0.0;        // integers and doubles alike
    std::int64_t numbers = 0;  // documents whose field is a number
    std::int64_t others = 0;   // documents whose field holds something else (not a number, not null)
};

struct AggregateResult {
    std::int64_t count = 0;      // the documents of the query
    std::vector<FieldSum> sums;  // one per field asked for, in that order
};

// Counting documents by the time in the last entry of one of their lists (a
// player's newest game): the field holds an array of maps, the last map's `key` an
// ISO-8601 date and time (local time when it names no zone, see iso_time.h).
struct LastEntryRule {
    std::string field;
    std::string key;
    std::int64_t afterMicros = 0;  // count times later than this, in microseconds since 1970 UTC
};

struct LastEntryTally {
    std::int64_t later = 0;  // documents whose last entry's time is later than afterMicros
    // Documents where the reading goes wrong: the field is not a list (nor null), its
    // last element is not a map, or the key holds something other than such a text.
    // An absent or null field, an empty list or a last entry without the key is
    // neither counted nor wrong.
    std::int64_t others = 0;
};

// A place in a query's order: its order keys' values and the document id there
// (see cursorAt in query_match.h).
struct Cursor {
    std::vector<Value> values;
    std::string id;
};

class Database {
public:
    virtual ~Database() = default;

    virtual DocumentSnapshot get(const DocumentPath& path) = 0;
    // The document with only the named top-level fields that it holds (its version is
    // the whole document's, so a transaction's read stays exact). This default reads the
    // whole document; a backend can leave the other fields undecoded.
    virtual DocumentSnapshot getFields(const DocumentPath& path, const std::vector<std::string>& fields);
    virtual QueryResult query(const Query& query) = 0;

    // Applies all writes at once, or none. Fails with "aborted" when a document in
    // `reads` no longer has the version it was read at, with "not-found" when an
    // update targets a missing document. Returns the commit's sequence number.
    virtual Version commit(const std::vector<Write>& writes, const std::vector<ReadVersion>& reads = {}) = 0;

    // The newest commit sequence number.
    virtual Version latestVersion() = 0;
    // The documents written since `after`, by this or any other process.
    virtual ChangeBatch changesSince(Version after) = 0;

    // Every document of a collection in id order, for maintenance, handed to `visit` one
    // at a time as it is read, in its stored form (a listing holds one document, not the
    // collection, and need not build it); `visit` gives false for one it found damaged. All
    // of them are read from one snapshot. Damage that may have hidden documents from the
    // listing fails the call after the last visit. This default reads through query(),
    // where damage fails the call.
    virtual void forEachDocument(const std::string& collection, const std::function<bool(const EncodedDocument&)>& visit);
    // Every document of a collection in id order, decoded: a document whose stored form
    // cannot be read is listed with what is wrong instead of failing the whole listing.
    std::vector<ListedDocument> listCollection(const std::string& collection);
    // A signal for commits by any process. This default polls: its wait() returns
    // after kChangePollInterval at the latest.
    virtual std::unique_ptr<ChangeSignal> changeSignal();

    // Counts the query's documents (its filters and limit) and sums the named fields
    // over them. This default runs the query; a backend can do better.
    virtual AggregateResult aggregate(const Query& query, const std::vector<std::string>& sumFields);
    // Tallies the query's documents (its filters and limit) by the rule. This default
    // runs the query; a backend can do better.
    virtual LastEntryTally tallyLastEntries(const Query& query, const LastEntryRule& rule);
    // The query's documents that come after `after` in its order, up to its limit.
    // This default runs the query without its limit and skips.
    virtual QueryResult queryAfter(const Query& query, const Cursor& after);

    // Asks to be told of commits: `notice` runs, on a thread of the backend's, whenever
    // some program may have committed (also after a lost link to the store comes back,
    // so the caller catches up), until the returned token is dropped. Null when the
    // backend cannot tell: then callers poll changesSince.
    virtual std::shared_ptr<void> watchCommits(std::function<void()> notice) {
        (void)notice;
        return nullptr;
    }
};

inline constexpr std::chrono::milliseconds kChangePollInterval{20};
// How often a backend that is told of commits (watchCommits) looks for itself all the
// same: for a notice that never came.
inline constexpr std::chrono::milliseconds kNoticedPollInterval{1000};

// A change signal that only polls: wait() returns after `interval` at the latest.
std::unique_ptr<ChangeSignal> pollingChangeSignal(std::chrono::milliseconds interval);

// Creates a document with a generated id; returns its path.
DocumentPath addDocument(Database& db, const std::string& collection, Map data);

}  // namespace cloud
