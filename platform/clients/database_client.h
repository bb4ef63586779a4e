#pragma once

// The module's document database: collection and document references, reads,
// writes, queries, live listeners and transactions, each carried to the host's
// database plug-in. Every call is a coroutine step; failures arrive as
// cloud::Error at the co_await.

#include <QObject>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "database.h"
#include "document.h"
#include "error.h"
#include "messenger.h"
#include "query_changes.h"
#include "transaction.h"

namespace clients {

using cloud::Array;
using cloud::DocumentSnapshot;
using cloud::Map;
using cloud::Value;

namespace FieldValue {
// The store's own time of the write.
inline Value serverTimestamp() { return Value(cloud::ServerTimestamp{}); }
// Appends the elements that are not in the array already.
inline Value arrayUnion(Array elements) { return Value(cloud::ArrayUnion{std::move(elements)}); }
}  // namespace FieldValue

struct QuerySnapshot {
    std::vector<DocumentSnapshot> docs;
};

using cloud::DocumentChange;

// One delivery of a live query in its change form: what was added, modified and
// removed since the previous delivery (the first adds the whole result), with the
// whole current result at hand for a caller that wants it.
class QueryChanges {
public:
    QueryChanges(const cloud::QueryChanges& changes, const cloud::LiveResult& current, const cloud::Query& query)
        : changes_(changes), current_(current), query_(query) {}
    [[nodiscard]] bool initial() const { return changes_.initial; }
    [[nodiscard]] const std::vector<DocumentChange>& docChanges() const { return changes_.changes; }
    // The whole current result, by document id.
    [[nodiscard]] const std::map<std::string, DocumentSnapshot>& byId() const { return current_.byId(); }
    [[nodiscard]] std::size_t size() const { return current_.size(); }
    // The whole current result in the query's order (sorted on each call).
    [[nodiscard]] std::vector<DocumentSnapshot> docs() const { return current_.documents(query_); }

private:
    const cloud::QueryChanges& changes_;
    const cloud::LiveResult& current_;
    const cloud::Query& query_;
};

// A live listener; it stops when cancelled or destroyed.
class ListenerRegistration {
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(engine::Subscription s) : subscription_(std::move(s)) {}
    ListenerRegistration(ListenerRegistration&&) noexcept = default;
    ListenerRegistration& operator=(ListenerRegistration&& other) noexcept {
        cancel();
        subscription_ = std::move(other.subscription_);
        return *this;
    }
    ~ListenerRegistration() { cancel(); }
    void cancel() { subscription_.cancel(); }
    [[nodiscard]] bool active() const { return subscription_.active(); }

private:
    engine::Subscription subscription_;
};

using ErrorHandler = std::function<void(const cloud::Error&)>;

class DocumentReference {
public:
    DocumentReference() = default;
    DocumentReference(std::string collection, std::string id) : path_{std::move(collection), std::move(id)} {}
    [[nodiscard]] const std::string& id() const { return path_.id; }
    [[nodiscard]] const cloud::DocumentPath& path() const { return path_; }

    [[nodiscard]] QCoro::Task<DocumentSnapshot> get() const;
    // The document with only the named fields (those it holds): for a big document of
    // which a few fields are wanted, the rest never crosses the channel.
    [[nodiscard]] QCoro::Task<DocumentSnapshot> get(std::vector<std::string> fields) const;
    // Creates or replaces the document whole.
    [[nodiscard]] QCoro::Task<> set(Map data) const;
    // Changes only the given keys; fails with not-found when there is no document.
    [[nodiscard]] QCoro::Task<> update(Map data) const;
    [[nodiscard]] QCoro::Task<> remove() const;
    // The current snapshot first, then one after every change, on the context's thread.
    [[nodiscard]] ListenerRegistration listen(QObject* context, std::function<void(const DocumentSnapshot&)> onData,
                                              ErrorHandler onError = {}) const;
    // The same with only the named fields in each snapshot, as get(fields) reads them.
    [[nodiscard]] ListenerRegistration listen(QObject* context, std::vector<std::string> fields,
                                              std::function<void(const DocumentSnapshot&)> onData, ErrorHandler onError = {}) const;

private:
    static ListenerRegistration listenWith(Value message, QObject* context, std::function<void(const DocumentSnapshot&)> onData,
                                           ErrorHandler onError);
    cloud::DocumentPath path_;
};

class Query {
public:
    explicit Query(std::string collection) : query_(std::move(collection)) {}
    [[nodiscard]] Query where(const std::string& field, cloud::Filter::Op op, Value value) const;
    [[nodiscard]] Query whereEqualTo(const std::string& field, Value value) const {
        return where(field, cloud::Filter::Op::Equal, std::move(value));
    }
    [[nodiscard]] Query whereGreaterThan(const std::string& field, Value value) const {
        return where(field, cloud::Filter::Op::Greater, std::move(value));
    }
    [[nodiscard]] Query whereGreaterThanOrEqualTo(const std::string& field, Value value) const {
        return where(field, cloud::Filter::Op::GreaterOrEqual, std::move(value));
    }
    [[nodiscard]] Query orderBy(const std::string& field, bool descending = false) const;
    [[nodiscard]] Query limit(std::size_t n) const;
    // The next page: the documents after this one (from an earlier page of the same
    // query) in the query's order. For get() only; a listener ignores it.
    [[nodiscard]] Query startAfter(const DocumentSnapshot& document) const;

    [[nodiscard]] QCoro::Task<QuerySnapshot> get() const;
    // Counts the documents and sums the named fields, where the data is: no document
    // crosses the channel.
    [[nodiscard]] QCoro::Task<cloud::AggregateResult> aggregate(std::vector<std::string> sumFields = {}) const;
    // Counts the documents by the time in the last entry of a list, where the data is.
    [[nodiscard]] QCoro::Task<cloud::LastEntryTally> tallyLastEntries(cloud::LastEntryRule rule) const;
    // The whole result first, then the whole result again after every change.
    [[nodiscard]] ListenerRegistration listen(QObject* context, std::function<void(const QuerySnapshot&)> onData,
                                              ErrorHandler onError = {}) const;
    // The whole result first, as additions, then only what changed.
    [[nodiscard]] ListenerRegistration listenChanges(QObject* context, std::function<void(const QueryChanges&)> onChanges,
                                                     ErrorHandler onError = {}) const;
    [[nodiscard]] const cloud::Query& description() const { return query_; }

private:
    cloud::Query query_;
    std::optional<cloud::Cursor> after_;
};

class CollectionReference : public Query {
public:
    explicit CollectionReference(std::string name) : Query(name), name_(std::move(name)) {}
    [[nodiscard]] DocumentReference doc(const std::string& id) const { return {name_, id}; }
    // A new document with a generated 20-character id.
    [[nodiscard]] QCoro::Task<DocumentReference> add(Map data) const;

private:
    std::string name_;
};

// A transaction's handler reads through it and then writes; the writes are sent
// together when the handler has finished.
class Transaction {
public:
    [[nodiscard]] QCoro::Task<DocumentSnapshot> get(const DocumentReference& ref);
    // Reads only the named fields; the commit still requires the whole document unchanged.
    [[nodiscard]] QCoro::Task<DocumentSnapshot> get(const DocumentReference& ref, std::vector<std::string> fields);
    void set(const DocumentReference& ref, Map data) { buffer_.set(ref.path(), std::move(data)); }
    void update(const DocumentReference& ref, Map data) { buffer_.update(ref.path(), std::move(data)); }
    void remove(const DocumentReference& ref) { buffer_.remove(ref.path()); }

private:
    friend class Database;
    cloud::TransactionBuffer buffer_;
};

class Database {
public:
    static Database& instance();

    [[nodiscard]] CollectionReference collection(const std::string& name) const { return CollectionReference(name); }

    // Runs the handler and commits its writes if none of the documents it read has
    // changed meanwhile; otherwise runs it again, as the store allows. An error
    // thrown by the handler writes nothing and reaches the caller. With `committed`,
    // the commit's sequence number (the version of what it wrote; 0 without writes)
    // is left there.
    template <class T>
    QCoro::Task<T> runTransaction(std::function<QCoro::Task<T>(Transaction&)> handler, cloud::Version* committed = nullptr);
    QCoro::Task<> runTransaction(std::function<QCoro::Task<>(Transaction&)> handler);

private:
    static QCoro::Task<cloud::Version> commit(const Transaction& tx);
    static bool retry(const cloud::Error& e, int attempt, std::chrono::steady_clock::time_point started);
};

template <class T>
QCoro::Task<T> Database::runTransaction(std::function<QCoro::Task<T>(Transaction&)> handler, cloud::Version* committed) {
    const auto started = std::chrono::steady_clock::now();
    for (int attempt = 1;; ++attempt) {
        Transaction tx;
        try {
            T result = co_await handler(tx);
            const cloud::Version version = co_await commit(tx);
            if (committed) *committed = version;
            co_return result;
        } catch (const cloud::Error& e) {
            if (!retry(e, attempt, started)) throw;
        }
        co_await QCoro::sleepFor(cloud::retryPause(attempt));  // rivals spread out
    }
}

}  // namespace clients
