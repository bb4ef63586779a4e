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

class AsyncStoreTest : public StoreKindTest {
protected:
    TestStore testStore{runnable(GetParam())};
    std::string path = testStore.location();
    std::shared_ptr<StoreBackend> backend{testStore.open()};
    AsyncStore store{std::shared_ptr<Database>(backend, &backend->database())};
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
    store.commit({Write::update({"users", "ghost"}, {{"a", Value(1)}})}, {}, &context, [&](Result<Version> r) { failed = r; });
    ASSERT_TRUE(waitUntil([&] { return failed.has_value(); }));
    ASSERT_FALSE(failed->ok());
    EXPECT_EQ(failed->error().code(), code::kNotFound);
}

TEST_P(AsyncStoreTest, AResultForAContextThatIsGoneIsDropped) {
    bool called = false;
    auto* page = new QObject;
    store.get({"users", "u1"}, page, [&](Result<DocumentSnapshot>) { called = true; });
    delete page;
    bool later = false;
    store.get({"users", "u1"}, &context, [&](Result<DocumentSnapshot>) { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_P(AsyncStoreTest, AQueryListenerSeesTheCurrentResultThenEachChange) {
    backend->database().commit({Write::set({"users", "a"}, {{"depositRequest", Value(50)}})});
    std::vector<std::vector<std::string>> seen;
    const auto id = store.listenQuery(Query{"users"}.where("depositRequest", Filter::Op::Greater, Value(0.0)), &context,
                                      [&](Result<QueryResult> r) {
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
    backend->database().commit({Write::set({"users", "c"}, {{"depositRequest", Value(0)}})});
    backend->database().commit({Write::update({"users", "a"}, {{"depositRequest", Value(0.0)}})});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], (std::vector<std::string>{"b"}));

    store.cancel(id);
    backend->database().commit({Write::update({"users", "b"}, {{"depositRequest", Value(0.0)}})});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_P(AsyncStoreTest, ADocumentListenerSeesAnotherProcessesCommit) {
    std::vector<bool> exists;
    store.listenDocument({"users", "remote"}, &context, [&](Result<DocumentSnapshot> r) {
        exists.push_back(r.value().exists);
    });
    ASSERT_TRUE(waitUntil([&] { return exists.size() == 1; }));
    EXPECT_FALSE(exists[0]);

    ChildProcess writer({STORE_WORKER, "touch", path, "users", "remote"});
    ASSERT_EQ(writer.readLine(), std::optional<std::string>("done"));
    // How quickly is the benchmark's business; here it must simply arrive.
    ASSERT_TRUE(waitUntil([&] { return exists.size() == 2; }, 5000));
    EXPECT_TRUE(exists[1]);
    EXPECT_EQ(writer.wait(), 0);
}

TEST_P(AsyncStoreTest, AListenerCarriesOnAfterTheServerCutsItsConnections) {
    if (GetParam() != StoreKind::Postgres) GTEST_SKIP() << "only a server cuts connections";
    std::vector<bool> exists;
    store.listenDocument({"users", "remote"}, &context, [&](Result<DocumentSnapshot> r) {
        if (r.ok()) exists.push_back(r.value().exists);
    });
    ASSERT_TRUE(waitUntil([&] { return exists.size() == 1; }));
    // What a server restart does: every connection of this store's database is gone,
    // the one that listens for commits among them.
    testStore.superuserExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                            "AND pid <> pg_backend_pid()");
    ChildProcess writer({STORE_WORKER, "touch", path, "users", "remote"});
    ASSERT_EQ(writer.readLine(), std::optional<std::string>("done"));
    ASSERT_TRUE(waitUntil([&] { return exists.size() == 2; }, 10000));
    EXPECT_TRUE(exists[1]);
    EXPECT_EQ(writer.wait(), 0);
}

STORE_BACKENDS(AsyncStoreTest);

}  // namespace
