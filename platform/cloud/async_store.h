#pragma once

// The store as its callers on an event loop see it: every operation runs on the
// store's worker threads and its result is delivered on the thread of a context
// object, through that thread's event loop. A result whose context is gone is
// dropped quietly. Live listeners get the current result first, then a new one
// after every commit that changes it, by this process or by any other process
// that uses the same store, until they are cancelled.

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

class QThreadPool;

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
    // How often the store looks for commits made by other processes ...
    static constexpr std::chrono::milliseconds kPollInterval{20};
    // ... and how often when the backend tells of them, in case a notice went missing.
    static constexpr std::chrono::milliseconds kNotifiedPollInterval{1000};

    explicit AsyncStore(std::shared_ptr<Database> db, int workers = 2);
    ~AsyncStore();
    AsyncStore(const AsyncStore&) = delete;
    AsyncStore& operator=(const AsyncStore&) = delete;

    void get(DocumentPath path, QObject* context, Callback<DocumentSnapshot> done);
    void query(Query query, QObject* context, Callback<QueryResult> done);
    void commit(std::vector<Write> writes, std::vector<ReadVersion> reads, QObject* context, Callback<Version> done);

    ListenerId listenDocument(DocumentPath path, QObject* context, Callback<DocumentSnapshot> onResult);
    ListenerId listenQuery(Query query, QObject* context, Callback<QueryResult> onResult);
    // After this returns no further result of the listener is delivered.
    void cancel(ListenerId id);

    [[nodiscard]] Database& database() { return *db_; }

private:
    struct Listener;
    using Signature = std::vector<std::pair<std::string, Version>>;

    template <class T, class Work>
    void run(QObject* context, Callback<T> done, Work work);
    ListenerId addListener(std::shared_ptr<Listener> listener);
    void watch();
    void evaluate(Listener& listener);
    void poke();

    std::shared_ptr<Database> db_;
    std::unique_ptr<QThreadPool> pool_;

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
