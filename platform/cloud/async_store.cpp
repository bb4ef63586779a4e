#include "async_store.h"

#include <QThreadPool>

#include "context_mailbox.h"

#include <set>

namespace cloud {
namespace {

template <class F>
auto attempt(F&& f) -> Result<decltype(f())> {
    try {
        return f();
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Error(code::kInternal, e.what());
    }
}

}  // namespace

struct AsyncStore::Listener {
    ListenerId id = 0;
    std::optional<DocumentPath> path;  // a document listener ...
    std::optional<Query> query;        // ... or a query listener
    Callback<DocumentSnapshot> onDocument;
    Callback<QueryResult> onQuery;
    std::shared_ptr<ContextMailbox> box;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::optional<Signature> lastDelivered;
    bool lastWasError = false;

    [[nodiscard]] const std::string& collection() const { return path ? path->collection : query->collection; }
    [[nodiscard]] bool touchedBy(const DocumentPath& changed) const {
        return path ? changed == *path : changed.collection == query->collection;
    }

    template <class T>
    void deliver(const Callback<T>& cb, Result<T> result) {
        box->post([cb, result = std::move(result), cancelled = cancelled] {
            if (!*cancelled) cb(result);
        });
    }
};

AsyncStore::AsyncStore(std::shared_ptr<Database> db, int workers) : db_(std::move(db)), pool_(std::make_unique<QThreadPool>()) {
    pool_->setMaxThreadCount(workers);
    commitWatch_ = db_->watchCommits([this] { poke(); });
    watcher_ = std::thread([this] { watch(); });
}

AsyncStore::~AsyncStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    commitWatch_.reset();
    wake_.notify_all();
    watcher_.join();
    pool_->waitForDone();
}

template <class T, class Work>
void AsyncStore::run(QObject* context, Callback<T> done, Work work) {
    auto box = ContextMailbox::open(context);
    pool_->start([this, box, done = std::move(done), work = std::move(work)]() mutable {
        Result<T> result = attempt(work);
        if constexpr (std::is_same_v<T, Version>) {
            if (result.ok()) poke();  // our own commit: listeners need not wait for the next poll
        }
        box->post([box, done = std::move(done), result = std::move(result)] {
            box->close();  // one result only: the relay can go
            if (done) done(result);
        });
    });
}

void AsyncStore::get(DocumentPath path, QObject* context, Callback<DocumentSnapshot> done) {
    run<DocumentSnapshot>(context, std::move(done), [this, path = std::move(path)] { return db_->get(path); });
}

void AsyncStore::query(Query q, QObject* context, Callback<QueryResult> done) {
    run<QueryResult>(context, std::move(done), [this, q = std::move(q)] { return db_->query(q); });
}

void AsyncStore::commit(std::vector<Write> writes, std::vector<ReadVersion> reads, QObject* context, Callback<Version> done) {
    run<Version>(context, std::move(done),
                 [this, writes = std::move(writes), reads = std::move(reads)] { return db_->commit(writes, reads); });
}

ListenerId AsyncStore::listenDocument(DocumentPath path, QObject* context, Callback<DocumentSnapshot> onResult) {
    auto l = std::make_shared<Listener>();
    l->path = std::move(path);
    l->onDocument = std::move(onResult);
    l->box = ContextMailbox::open(context);
    return addListener(std::move(l));
}

ListenerId AsyncStore::listenQuery(Query q, QObject* context, Callback<QueryResult> onResult) {
    auto l = std::make_shared<Listener>();
    l->query = std::move(q);
    l->onQuery = std::move(onResult);
    l->box = ContextMailbox::open(context);
    return addListener(std::move(l));
}

ListenerId AsyncStore::addListener(std::shared_ptr<Listener> listener) {
    {
        std::lock_guard lock(mutex_);
        listener->id = nextId_++;
        listeners_.emplace(listener->id, listener);
        fresh_.push_back(listener);
        poked_ = true;
    }
    wake_.notify_all();
    return listener->id;
}

void AsyncStore::cancel(ListenerId id) {
    std::shared_ptr<Listener> l;
    {
        std::lock_guard lock(mutex_);
        auto it = listeners_.find(id);
        if (it == listeners_.end()) return;
        l = it->second;
        listeners_.erase(it);
    }
    *l->cancelled = true;
    l->box->post([box = l->box] { box->close(); });
}

void AsyncStore::poke() {
    {
        std::lock_guard lock(mutex_);
        poked_ = true;
    }
    wake_.notify_all();
}

void AsyncStore::evaluate(Listener& l) {
    if (*l.cancelled) return;
    if (l.path) {
        auto result = attempt([&] { return db_->get(*l.path); });
        if (result.ok()) {
            Signature sig{{result.value().exists ? "1" : "0", result.value().version}};
            if (l.lastDelivered == sig) return;
            l.lastDelivered = std::move(sig);
        } else if (l.lastWasError) {
            return;
        }
        l.lastWasError = !result.ok();
        l.deliver(l.onDocument, std::move(result));
    } else {
        auto result = attempt([&] { return db_->query(*l.query); });
        if (result.ok()) {
            Signature sig;
            sig.reserve(result.value().documents.size());
            for (const auto& d : result.value().documents) sig.emplace_back(d.id(), d.version);
            if (l.lastDelivered == sig) return;
            l.lastDelivered = std::move(sig);
        } else if (l.lastWasError) {
            return;
        }
        l.lastWasError = !result.ok();
        l.deliver(l.onQuery, std::move(result));
    }
}

// One thread evaluates every listener, so a listener's results are delivered in
// commit order and a new listener cannot miss a commit that lands while it starts.
void AsyncStore::watch() {
    Version seen = 0;
    bool haveSeen = false;
    for (;;) {
        std::vector<std::shared_ptr<Listener>> fresh;
        std::vector<std::shared_ptr<Listener>> all;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, commitWatch_ ? kNotifiedPollInterval : kPollInterval, [&] { return stopping_ || poked_; });
            if (stopping_) return;
            poked_ = false;
            fresh.swap(fresh_);
            all.reserve(listeners_.size());
            for (const auto& [id, l] : listeners_) all.push_back(l);
        }
        if (all.empty()) {
            haveSeen = false;  // nothing to watch: start afresh with the next listener
            continue;
        }

        ChangeBatch batch;
        try {
            batch = haveSeen ? db_->changesSince(seen) : ChangeBatch{db_->latestVersion(), {}, false};
        } catch (const Error&) {
            // The store is unreachable for now; listeners keep their last result and the
            // next poll tries again.
            continue;
        }
        const bool first = !haveSeen;
        haveSeen = true;
        const bool moved = batch.latest != seen;
        seen = batch.latest;

        const std::set<std::shared_ptr<Listener>> freshSet(fresh.begin(), fresh.end());
        for (const auto& l : all) {
            const bool isFresh = freshSet.count(l) > 0;
            bool touched = isFresh || first || batch.truncated;
            if (!touched && moved)
                for (const auto& p : batch.changed)
                    if (l->touchedBy(p)) {
                        touched = true;
                        break;
                    }
            if (touched) evaluate(*l);
        }
    }
}

}  // namespace cloud
