#pragma once

// The store as its callers on an event loop see it: every operation runs on the
// store's worker threads and its result is delivered on the thread of a context
// object, through that thread's event loop. A result whose context is gone is
// dropped quietly. Live listeners get the current result first, then what changed
// after every commit that changes it, by this process or by any other process
// that uses the same store, until they are cancelled. A listener whose store cannot
// be reached, or whose result cannot be read, gets the error once; it stays and gets
// the whole result again (as a first delivery) when it can be read. Results that are still
// waiting for the context's thread are merged into one, so a busy receiver gets
// fewer, larger deliveries rather than a growing queue. The watcher sleeps until
// the store signals a commit, and not at all while nobody listens.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "database.h"
#include "error.h"
#include "query_changes.h"
#include "worker_threads.h"

namespace cloud {

template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}
    [[nodiscard]] bool ok() const { return v_.index() == 0; }
    [[nodiscard]] const T& value() const {
        if (!ok()) throw error();
        return std::get<0>(v_);
    }
    [[nodiscard]] const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

template <class T>
using Callback = std::function<void(Result<T>)>;

using ListenerId = std::uint64_t;

class AsyncStore {
public:
    explicit AsyncStore(std::shared_ptr<Database> db, int workers = 2);
    ~AsyncStore();
    AsyncStore(const AsyncStore&) = delete;
    AsyncStore& operator=(const AsyncStore&) = delete;

    void get(DocumentPath path, QObject* context, Callback<DocumentSnapshot> done);
    void getFields(DocumentPath path, std::vector<std::string> fields, QObject* context, Callback<DocumentSnapshot> done);
    void query(Query query, QObject* context, Callback<QueryResult> done);
    void queryAfter(Query query, Cursor after, QObject* context, Callback<QueryResult> done);
    void aggregate(Query query, std::vector<std::string> sumFields, QObject* context, Callback<AggregateResult> done);
    void tallyLastEntries(Query query, LastEntryRule rule, QObject* context, Callback<LastEntryTally> done);
    void commit(std::vector<Write> writes, std::vector<ReadVersion> reads, QObject* context, Callback<Version> done);

    // With `fields`, each snapshot holds only those fields (those the document has), read
    // as getFields reads them: a long document's other fields are never decoded.
    ListenerId listenDocument(DocumentPath path, QObject* context, Callback<DocumentSnapshot> onResult,
                              std::optional<std::vector<std::string>> fields = std::nullopt);
    // The changes of the query's result: the first delivery adds the whole result.
    ListenerId listenQueryChanges(Query query, QObject* context, Callback<QueryChanges> onChanges);
    // The whole result each time, for callers that want it.
    ListenerId listenQuery(Query query, QObject* context, Callback<QueryResult> onResult);
    // After this returns no further result of the listener is delivered.
    void cancel(ListenerId id);

    [[nodiscard]] Database& database() { return *db_; }

private:
    struct Listener;
    class Batch;

    template <class T, class Work>
    void run(QObject* context, Callback<T> done, Work work);
    ListenerId addListener(std::shared_ptr<Listener> listener);
    void watch();
    void evaluate(Listener& listener, Batch& batch, bool whole);
    void fail(Listener& listener, const Error& error);
    void poke();

    std::shared_ptr<Database> db_;
    std::unique_ptr<ChangeSignal> signal_;
    std::unique_ptr<WorkerThreads> pool_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool poked_ = false;
    ListenerId nextId_ = 1;
    std::map<ListenerId, std::shared_ptr<Listener>> listeners_;
    std::vector<std::shared_ptr<Listener>> fresh_;  // not yet evaluated
    std::thread watcher_;
    std::shared_ptr<void> commitWatch_;  // the backend's notices of commits, when it gives them
};

}  // namespace cloud
