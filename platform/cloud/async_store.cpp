#include "async_store.h"

#include "context_mailbox.h"
#include "live_query.h"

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

// What waits for a listener's context thread. One delivery is posted at a time; what
// arrives meanwhile is merged into it, so the queue never grows with the commits.
// An error is posted behind what waits, and later results behind the error.
class Outbox : public std::enable_shared_from_this<Outbox> {
public:
    Outbox(std::shared_ptr<ContextMailbox> box, Callback<QueryChanges> onChanges, Callback<DocumentSnapshot> onDocument)
        : box_(std::move(box)), onChanges_(std::move(onChanges)), onDocument_(std::move(onDocument)) {}

    std::atomic<bool> cancelled{false};
    ContextMailbox& box() { return *box_; }

    void sendChanges(QueryChanges changes) {
        std::lock_guard lock(mutex_);
        changes_.add(std::move(changes));
        postIfIdle();
    }
    void sendDocument(DocumentSnapshot snapshot) {
        std::lock_guard lock(mutex_);
        document_ = std::move(snapshot);
        postIfIdle();
    }
    void sendError(Error error) {
        std::lock_guard lock(mutex_);
        posted_ = false;
        ++generation_;  // the delivery already posted, if any, finds nothing
        box_->post([self = shared_from_this(), pending = take(), error = std::move(error)]() mutable {
            if (self->cancelled) return;
            self->hand(pending);
            if (self->onChanges_) self->onChanges_(error);
            if (self->onDocument_) self->onDocument_(error);
        });
    }

private:
    struct Pending {
        std::optional<QueryChanges> changes;
        std::optional<DocumentSnapshot> document;
    };

    // Under the lock.
    Pending take() {
        Pending p;
        if (!changes_.empty()) {
            QueryChanges c = changes_.take();
            // Changes that cancel out tell nothing; the first delivery always tells.
            if (c.initial || !c.changes.empty()) p.changes = std::move(c);
        }
        p.document = std::exchange(document_, std::nullopt);
        return p;
    }
    void postIfIdle() {
        if (posted_) return;
        posted_ = true;
        box_->post([self = shared_from_this(), generation = generation_] {
            Pending p;
            {
                std::lock_guard lock(self->mutex_);
                if (self->generation_ != generation) return;
                self->posted_ = false;
                p = self->take();
            }
            if (!self->cancelled) self->hand(p);
        });
    }
    // On the context's thread.
    void hand(Pending& p) {
        if (p.changes && onChanges_) onChanges_(std::move(*p.changes));
        if (p.document && onDocument_) onDocument_(std::move(*p.document));
    }

    std::shared_ptr<ContextMailbox> box_;
    Callback<QueryChanges> onChanges_;
    Callback<DocumentSnapshot> onDocument_;
    std::mutex mutex_;
    bool posted_ = false;
    std::uint64_t generation_ = 0;
    ChangeMerger changes_;
    std::optional<DocumentSnapshot> document_;
};

}  // namespace

// The documents that one round of the watcher reads, each once, however many
// listeners look at it.
class AsyncStore::Batch {
public:
    Batch(Database& db, ChangeBatch changes) : db_(db), changes_(std::move(changes)) {}
    [[nodiscard]] const ChangeBatch& changes() const { return changes_; }
    const DocumentSnapshot& document(const DocumentPath& path) {
        auto it = read_.find(path);
        if (it == read_.end()) it = read_.emplace(path, db_.get(path)).first;
        return it->second;
    }

private:
    Database& db_;
    ChangeBatch changes_;
    std::map<DocumentPath, DocumentSnapshot> read_;
};

struct AsyncStore::Listener {
    ListenerId id = 0;
    std::optional<DocumentPath> path;                // a document listener ...
    std::optional<std::vector<std::string>> fields;  // (of these fields only, when named)
    std::optional<LiveQuery> live;                   // ... or a query listener
    std::shared_ptr<Outbox> outbox;

    // The watcher's own bookkeeping.
    std::optional<std::pair<bool, Version>> lastDocument;
    bool lastWasError = false;
    bool stale = true;  // the next evaluation runs the whole query

    [[nodiscard]] bool touchedBy(const DocumentPath& changed) const {
        return path ? changed == *path : changed.collection == live->query().collection;
    }
};

AsyncStore::AsyncStore(std::shared_ptr<Database> db, int workers)
    : db_(std::move(db)), signal_(db_->changeSignal()), pool_(std::make_unique<WorkerThreads>(workers)) {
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
    signal_->interrupt();
    watcher_.join();
    pool_->waitForDone();
}

template <class T, class Work>
void AsyncStore::run(QObject* context, Callback<T> done, Work work) {
    auto box = ContextMailbox::open(context);
    pool_->start([this, box, done = std::move(done), work = std::move(work)]() mutable {
        Result<T> result = attempt(work);
        if constexpr (std::is_same_v<T, Version>) {
            if (result.ok()) poke();  // our own commit: listeners need not wait for the store's signal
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

void AsyncStore::getFields(DocumentPath path, std::vector<std::string> fields, QObject* context, Callback<DocumentSnapshot> done) {
    run<DocumentSnapshot>(context, std::move(done),
                          [this, path = std::move(path), fields = std::move(fields)] { return db_->getFields(path, fields); });
}

void AsyncStore::query(Query q, QObject* context, Callback<QueryResult> done) {
    run<QueryResult>(context, std::move(done), [this, q = std::move(q)] { return db_->query(q); });
}

void AsyncStore::queryAfter(Query q, Cursor after, QObject* context, Callback<QueryResult> done) {
    run<QueryResult>(context, std::move(done), [this, q = std::move(q), after = std::move(after)] { return db_->queryAfter(q, after); });
}

void AsyncStore::aggregate(Query q, std::vector<std::string> sumFields, QObject* context, Callback<AggregateResult> done) {
    run<AggregateResult>(context, std::move(done),
                         [this, q = std::move(q), sumFields = std::move(sumFields)] { return db_->aggregate(q, sumFields); });
}

void AsyncStore::tallyLastEntries(Query q, LastEntryRule rule, QObject* context, Callback<LastEntryTally> done) {
    run<LastEntryTally>(context, std::move(done),
                        [this, q = std::move(q), rule = std::move(rule)] { return db_->tallyLastEntries(q, rule); });
}

void AsyncStore::commit(std::vector<Write> writes, std::vector<ReadVersion> reads, QObject* context, Callback<Version> done) {
    run<Version>(context, std::move(done),
                 [this, writes = std::move(writes), reads = std::move(reads)] { return db_->commit(writes, reads); });
}

ListenerId AsyncStore::listenDocument(DocumentPath path, QObject* context, Callback<DocumentSnapshot> onResult,
                                      std::optional<std::vector<std::string>> fields) {
    auto l = std::make_shared<Listener>();
    l->path = std::move(path);
    l->fields = std::move(fields);
    l->outbox = std::make_shared<Outbox>(ContextMailbox::open(context), nullptr, std::move(onResult));
    return addListener(std::move(l));
}

ListenerId AsyncStore::listenQueryChanges(Query q, QObject* context, Callback<QueryChanges> onChanges) {
    auto l = std::make_shared<Listener>();
    l->live.emplace(std::move(q));
    l->outbox = std::make_shared<Outbox>(ContextMailbox::open(context), std::move(onChanges), nullptr);
    return addListener(std::move(l));
}

ListenerId AsyncStore::listenQuery(Query q, QObject* context, Callback<QueryResult> onResult) {
    auto held = std::make_shared<LiveResult>();
    return listenQueryChanges(q, context, [held, q, onResult = std::move(onResult)](Result<QueryChanges> r) {
        if (!r.ok()) {
            onResult(r.error());
            return;
        }
        held->apply(r.value());
        onResult(QueryResult{held->documents(q)});
    });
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
    signal_->interrupt();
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
    l->outbox->cancelled = true;
    l->outbox->box().post([outbox = l->outbox] { outbox->box().close(); });
    // With the last listener gone the watcher goes back to sleeping until the next one.
    poke();
}

void AsyncStore::poke() {
    {
        std::lock_guard lock(mutex_);
        poked_ = true;
    }
    wake_.notify_all();
    signal_->interrupt();
}

void AsyncStore::evaluate(Listener& l, Batch& batch, bool whole) {
    if (l.outbox->cancelled) return;
    const auto& changed = batch.changes().changed;
    const bool touched = whole || std::any_of(changed.begin(), changed.end(), [&](const DocumentPath& p) { return l.touchedBy(p); });
    if (!touched && !l.stale) return;
    try {
        if (l.path) {
            std::optional<DocumentSnapshot> ownRead;
            if (l.fields) ownRead = db_->getFields(*l.path, *l.fields);
            const DocumentSnapshot& s = ownRead ? *ownRead : batch.document(*l.path);
            const std::pair<bool, Version> seen{s.exists, s.version};
            if (l.lastDocument != seen || l.lastWasError) {
                l.lastDocument = seen;
                l.outbox->sendDocument(s);
            }
        } else {
            QueryChanges changes =
                whole || l.stale
                    ? l.live->refresh(*db_)
                    : l.live->update(*db_, changed, [&](const DocumentPath& p) -> const DocumentSnapshot& { return batch.document(p); });
            if (changes.initial || !changes.changes.empty()) l.outbox->sendChanges(std::move(changes));
        }
        l.stale = false;
        l.lastWasError = false;
    } catch (const Error& e) {
        fail(l, e);
    } catch (const std::exception& e) {
        fail(l, Error(code::kInternal, e.what()));
    }
}

// A listener is told of a failure once; what it held may be out of date from then on, so
// its next delivery is the whole result again (a first delivery), whatever it kept.
void AsyncStore::fail(Listener& l, const Error& error) {
    l.stale = true;
    if (l.live) {
        Query query = l.live->query();  // emplace ends the old one first
        l.live.emplace(std::move(query));
    }
    if (!l.lastWasError) l.outbox->sendError(error);
    l.lastWasError = true;
}

// One thread evaluates every listener, so a listener's results are delivered in
// commit order and a new listener cannot miss a commit that lands while it starts.
// It sleeps on the store's change signal while there are listeners, and on nothing
// but its own condition while there are none.
void AsyncStore::watch() {
    Version seen = 0;
    bool haveSeen = false;
    for (;;) {
        std::vector<std::shared_ptr<Listener>> fresh;
        std::vector<std::shared_ptr<Listener>> all;
        {
            std::unique_lock lock(mutex_);
            if (!stopping_ && listeners_.empty()) {
                haveSeen = false;  // nothing to watch: start afresh with the next listener
                wake_.wait(lock, [&] { return stopping_ || !listeners_.empty(); });
            }
            if (!stopping_ && !poked_) {
                lock.unlock();
                signal_->wait();
                lock.lock();
            }
            if (stopping_) return;
            poked_ = false;
            fresh.swap(fresh_);
            all.reserve(listeners_.size());
            for (const auto& [id, l] : listeners_) all.push_back(l);
        }
        if (all.empty()) continue;

        ChangeBatch changes;
        try {
            changes = haveSeen ? db_->changesSince(seen) : ChangeBatch{db_->latestVersion(), {}, false};
        } catch (const Error& e) {
            // The store cannot be reached for now: every listener hears so (its page shows
            // that rather than its last result as if it were current), and the next signal
            // tries again; once the store is back the listeners start afresh.
            for (const auto& l : all)
                if (!l->outbox->cancelled) fail(*l, e);
            continue;
        }
        const bool first = !haveSeen;
        haveSeen = true;
        seen = changes.latest;
        const bool truncated = changes.truncated;

        Batch batch(*db_, std::move(changes));
        const std::set<std::shared_ptr<Listener>> freshSet(fresh.begin(), fresh.end());
        for (const auto& l : all) evaluate(*l, batch, first || truncated || freshSet.count(l) > 0);
    }
}

}  // namespace cloud
