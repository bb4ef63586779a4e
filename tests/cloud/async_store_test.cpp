// The asynchronous facade on a Qt event loop: results on the caller's thread, live
// listeners fed by this process's and other processes' commits.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "async_store.h"
#include "child_process.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "test_store.h"
#include "wait.h"

using namespace cloud;

namespace {

// Parameterised over store kinds. The members are declared in dependency order: testStore gives
// path and backend, and backend gives store.
class AsyncStoreTest : public StoreKindTest {
protected:
    TestStore testStore{runnable(GetParam())};
    std::string path = testStore.location();
    std::shared_ptr<StoreBackend> backend{testStore.open()};
    // Aliasing shared_ptr: it points at the backend's Database while keeping the whole backend
    // alive for as long as the store holds it.
    AsyncStore store{std::shared_ptr<Database>(backend, &backend->database())};
    // Results are delivered on this object's thread, and only while it exists.
    QObject context;
};

TEST_P(AsyncStoreTest, ResultsArriveOnTheCallersThread) {
    std::optional<Version> committed;
    store.commit({Write::set({"users", "u1"}, {{"walletBalance", Value(10)}})}, {}, &context, [&](Result<Version> r) {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        committed = r.value();
    });
    ASSERT_TRUE(waitUntil([&] { return committed.has_value(); }));

    std::optional<Result<DocumentSnapshot>> got;
    store.get({"users", "u1"}, &context, [&](Result<DocumentSnapshot> r) { got = r; });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->value().field("walletBalance")->asInteger(), 10);

    std::optional<Result<Version>> failed;
    // A failed commit arrives as an error Result carrying not-found, not as an exception.
    store.commit({Write::update({"users", "ghost"}, {{"a", Value(1)}})}, {}, &context, [&](Result<Version> r) { failed = r; });
    ASSERT_TRUE(waitUntil([&] { return failed.has_value(); }));
    ASSERT_FALSE(failed->ok());
    EXPECT_EQ(failed->error().code(), code::kNotFound);
}

TEST_P(AsyncStoreTest, AResultForAContextThatIsGoneIsDropped) {
    bool called = false;
    // The page is deleted before its answer can arrive, so its callback must never run.
    auto* page = new QObject;
    store.get({"users", "u1"}, page, [&](Result<DocumentSnapshot>) { called = true; });
    delete page;
    bool later = false;
    // A marker request: once its answer is in and pending events are processed, the first answer
    // would have come by.
    store.get({"users", "u1"}, &context, [&](Result<DocumentSnapshot>) { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_P(AsyncStoreTest, AQueryListenerSeesTheCurrentResultThenEachChange) {
    backend->database().commit({Write::set({"users", "a"}, {{"depositRequest", Value(50)}})});
    std::vector<std::vector<std::string>> seen;
    const auto id =
        store.listenQuery(Query{"users"}.where("depositRequest", Filter::Op::Greater, Value(0.0)), &context, [&](Result<QueryResult> r) {
            std::vector<std::string> ids;
            for (const auto& d : r.value().documents) ids.push_back(d.id());
            seen.push_back(ids);
        });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (std::vector<std::string>{"a"}));

    backend->database().commit({Write::set({"users", "b"}, {{"depositRequest", Value(20.5)}})});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"a", "b"}));

    // A commit elsewhere, or one that leaves the result as it was, sends nothing.
    backend->database().commit({Write::set({"other", "x"}, {})});
    // c's 0 fails the filter and the other collection is outside the query, so neither commit
    // changes the result. a dropping to 0.0 does, and the third delivery shows b alone.
    backend->database().commit({Write::set({"users", "c"}, {{"depositRequest", Value(0)}})});
    backend->database().commit({Write::update({"users", "a"}, {{"depositRequest", Value(0.0)}})});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], (std::vector<std::string>{"b"}));

    store.cancel(id);
    backend->database().commit({Write::update({"users", "b"}, {{"depositRequest", Value(0.0)}})});
    // After cancel, events are pumped for 200 ms in 5 ms slices; a delivery for b leaving would
    // raise the count.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_P(AsyncStoreTest, ADocumentListenerSeesAnotherProcessesCommit) {
    std::vector<bool> exists;
    store.listenDocument({"users", "remote"}, &context, [&](Result<DocumentSnapshot> r) { exists.push_back(r.value().exists); });
    ASSERT_TRUE(waitUntil([&] { return exists.size() == 1; }));
    EXPECT_FALSE(exists[0]);

    // A separate process commits; its "done" line means the commit has landed before the wait
    // starts.
    ChildProcess writer({STORE_WORKER, "touch", path, "users", "remote"});
    ASSERT_EQ(writer.readLine(), std::optional<std::string>("done"));
    // How quickly is the benchmark's business; here it must simply arrive.
    ASSERT_TRUE(waitUntil([&] { return exists.size() == 2; }, 5000));
    EXPECT_TRUE(exists[1]);
    EXPECT_EQ(writer.wait(), 0);
}

// A listener of a few fields gets those fields alone, after every change of the
// document, also of fields it does not see, and its going.
TEST_P(AsyncStoreTest, ADocumentListenerOfSomeFieldsGetsThoseAlone) {
    Database& db = backend->database();
    // gameHistory is a three-element array that the listener never sees.
    db.commit({Write::set({"users", "u1"}, {{"walletBalance", Value(10.0)}, {"gameHistory", Value(Array(3, Value(1)))}})});
    std::vector<DocumentSnapshot> seen;
    store.listenDocument(
        {"users", "u1"}, &context, [&](Result<DocumentSnapshot> r) { seen.push_back(r.value()); },
        std::vector<std::string>{"walletBalance", "missing"});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    // A change only to gameHistory still brings a delivery, with walletBalance still 10 but a
    // higher version.
    db.commit({Write::update({"users", "u1"}, {{"gameHistory", Value(ArrayUnion{{Value(2)}})}})});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    db.commit({Write::update({"users", "u1"}, {{"walletBalance", Value(4.5)}})});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    // Removing the document brings a fourth delivery with exists false.
    db.commit({Write::remove({"users", "u1"})});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(seen[i].exists) << i;
        EXPECT_EQ(seen[i].data.size(), 1u) << i;
        EXPECT_EQ(seen[i].field("walletBalance")->asDouble(), i < 2 ? 10.0 : 4.5) << i;
    }
    EXPECT_LT(seen[0].version, seen[1].version);
    EXPECT_FALSE(seen[3].exists);
}

TEST_P(AsyncStoreTest, ChangesWaitingForABusyReceiverAreMergedIntoOneDelivery) {
    // The file store alone shows the merging.
    if (GetParam() == StoreKind::Postgres) GTEST_SKIP() << "the merging is the facade's own: the file store shows it";
    for (int i = 0; i < 20; ++i) backend->database().commit({Write::set({"users", "p" + std::to_string(i)}, {{"b", Value(i)}})});
    LiveResult held;
    int deliveries = 0;
    store.listenQueryChanges(Query("users"), &context, [&](Result<QueryChanges> r) {
        ++deliveries;
        // held accumulates every delivery's changes; it is compared against a direct query further
        // down.
        held.apply(r.value());
    });
    ASSERT_TRUE(waitUntil([&] { return deliveries == 1; }));
    EXPECT_EQ(held.size(), 20u);

    // The receiver is busy (no event loop) while 60 commits land.
    for (int i = 0; i < 60; ++i) {
        const DocumentPath p{"users", "p" + std::to_string(i % 25)};
        backend->database().commit({i % 7 == 3 ? Write::remove(p) : Write::set(p, {{"b", Value(100 + i)}})});
    }
    // Sleeping keeps the receiver's thread out of its event loop, so the pending changes pile up.
    QThread::msleep(300);
    const auto expected = backend->database().query(Query("users")).documents;
    ASSERT_TRUE(waitUntil([&] {
        const auto docs = held.documents(Query("users"));
        return docs.size() == expected.size() && std::equal(docs.begin(), docs.end(), expected.begin(),
                                                            [](auto& a, auto& b) { return a.id() == b.id() && a.version == b.version; });
    }));
    // The first delivery plus at most two more, merged, for 60 commits.
    EXPECT_LE(deliveries, 3);
}

// Counts the store's reads, to see when the watcher wakes.
class CountingDatabase final : public Database {
public:
    explicit CountingDatabase(Database& inner) : inner_(inner) {}
    // Atomic because the test reads it while the store's reads go on, on whatever thread they run.
    // Commits and change signals are not counted.
    std::atomic<int> reads{0};
    // The comma operator counts the read first, then forwards it.
    DocumentSnapshot get(const DocumentPath& p) override { return ++reads, inner_.get(p); }
    QueryResult query(const Query& q) override { return ++reads, inner_.query(q); }
    Version commit(const std::vector<Write>& w, const std::vector<ReadVersion>& r) override { return inner_.commit(w, r); }
    Version latestVersion() override { return ++reads, inner_.latestVersion(); }
    ChangeBatch changesSince(Version after) override { return ++reads, inner_.changesSince(after); }
    std::unique_ptr<ChangeSignal> changeSignal() override { return inner_.changeSignal(); }

private:
    Database& inner_;
};

TEST_P(AsyncStoreTest, TheWatcherSleepsWithoutListenersAndBetweenCommits) {
    auto counting = std::make_shared<CountingDatabase>(backend->database());
    AsyncStore watched(counting);
    // These commits go straight to the backend, past the counter. With nobody listening, the
    // watcher must make no read at all.
    for (int i = 0; i < 5; ++i) backend->database().commit({Write::set({"users", "a"}, {{"b", Value(i)}})});
    QThread::msleep(100);
    EXPECT_EQ(counting->reads, 0) << "nobody listens";

    std::vector<Version> versions;
    const auto id =
        watched.listenDocument({"users", "a"}, &context, [&](Result<DocumentSnapshot> r) { versions.push_back(r.value().version); });
    ASSERT_TRUE(waitUntil([&] { return versions.size() == 1; }));
    // The count is taken only after the first delivery has settled.
    QThread::msleep(50);
    const int settled = counting->reads;
    const auto quietFrom = std::chrono::steady_clock::now();
    QThread::msleep(200);
    // The server's notices wake the watcher; beneath them it looks once in a while, and
    // once more when its notices' connection has just come up.
    const auto quiet = std::chrono::steady_clock::now() - quietFrom;
    // On the server a few safety reads are allowed per poll interval, plus two. For instance, an
    // interval of 100 ms over 200 ms of quiet would allow 4. The file store allows none.
    const int safetyLooks = GetParam() == StoreKind::Postgres ? static_cast<int>(quiet / kNoticedPollInterval) + 2 : 0;
    EXPECT_LE(counting->reads - settled, safetyLooks) << "no commit, no wake-up";

    // A commit from another process has to wake the watcher.
    ChildProcess writer({STORE_WORKER, "touch", path, "users", "a"});
    ASSERT_EQ(writer.readLine(), std::optional<std::string>("done"));
    ASSERT_TRUE(waitUntil([&] { return versions.size() == 2; }, 5000));
    EXPECT_EQ(writer.wait(), 0);

    // After the last listener goes, even a new commit must cause no read.
    watched.cancel(id);
    QThread::msleep(50);
    const int afterCancel = counting->reads;
    backend->database().commit({Write::set({"users", "a"}, {{"b", Value(9)}})});
    QThread::msleep(100);
    EXPECT_EQ(counting->reads, afterCancel) << "the last listener has gone";
}

// Only the server suite can cut connections.
TEST_P(AsyncStoreTest, AListenerCarriesOnAfterTheServerCutsItsConnections) {
    if (GetParam() != StoreKind::Postgres) GTEST_SKIP() << "only a server cuts connections";
    std::vector<bool> exists;
    store.listenDocument({"users", "remote"}, &context, [&](Result<DocumentSnapshot> r) {
        // Errors from the cut connections are ignored; only successful snapshots are recorded.
        if (r.ok()) exists.push_back(r.value().exists);
    });
    ASSERT_TRUE(waitUntil([&] { return exists.size() == 1; }));
    // What a server restart does: every connection of this store's database is gone,
    // the one that listens for commits among them.
    testStore.superuserExec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
        "AND pid <> pg_backend_pid()");
    ChildProcess writer({STORE_WORKER, "touch", path, "users", "remote"});
    ASSERT_EQ(writer.readLine(), std::optional<std::string>("done"));
    // A listener whose connection came back may first deliver the document as it still
    // was (not there) before the writer's commit reaches it.
    EXPECT_TRUE(waitUntil([&] { return !exists.empty() && exists.back(); }, 10000));
    EXPECT_EQ(writer.wait(), 0);
}

STORE_BACKENDS(AsyncStoreTest);

}  // namespace
