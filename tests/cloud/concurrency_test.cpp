// Many writers on one balance, and a writer killed mid-stream.

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "child_process.h"
#include "error.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "test_store.h"
#include "transaction.h"

using namespace cloud;

namespace {

double balanceOf(Database& db) { return db.get({"users", "shared"}).field("walletBalance")->asNumber(); }

class Concurrency : public StoreKindTest {
protected:
    TestStore store{runnable(GetParam())};
    std::string path = store.location();
};

TEST_P(Concurrency, ThreadsAndProcessesLoseNoUpdate) {
    auto backend = store.open();
    Database& db = backend->database();
    db.commit({Write::set({"users", "shared"}, {{"walletBalance", Value(0)}})});

    constexpr int kThreads = 4, kProcesses = 3, kEach = 150;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{STORE_WORKER, "add", path, std::to_string(kEach)}));

    std::atomic<long> attempts{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                try {
                    attempts += runTransaction(db, [&](Transaction& tx) {
                        const double b = tx.get({"users", "shared"}).field("walletBalance")->asNumber();
                        tx.update({"users", "shared"}, {{"walletBalance", Value(b + 1.0)}});
                    });
                } catch (const Error& e) {
                    if (e.code() != code::kAborted) ADD_FAILURE() << e.code() << ": " << e.what();
                    ++failures;  // gave up after its attempts: that addition is not made
                }
            }
        });
    for (auto& t : threads) t.join();
    int addedByChildren = 0;
    for (auto& c : children) {
        const auto line = c->readLine();
        ASSERT_TRUE(line && line->rfind("added ", 0) == 0);
        addedByChildren += std::stoi(line->substr(6));
        EXPECT_EQ(c->wait(), 0);
    }
    // Every addition that reported success is in the balance, and no other.
    EXPECT_DOUBLE_EQ(balanceOf(db), static_cast<double>(kThreads * kEach - failures + addedByChildren));
    // Contention is retried for as long as the transaction's time allows, so on either
    // backend every one of them gets through.
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(addedByChildren, kProcesses * kEach);
    EXPECT_GE(attempts.load(), kThreads * kEach - failures);
}

TEST_P(Concurrency, AKilledWriterLosesNoAcknowledgedWrite) {
    store.open();  // created before the writer starts
    ChildProcess writer({STORE_WORKER, "stream", path, "100000"});
    int lastAck = -1;
    while (lastAck < 300) {
        auto line = writer.readLine();
        ASSERT_TRUE(line) << "the writer stopped early";
        lastAck = std::stoi(line->substr(4));
    }
    writer.kill(SIGKILL);
    EXPECT_EQ(writer.wait(), 128 + SIGKILL);

    auto backend = store.open();
    const auto docs = backend->database().query(Query{"stream"}).documents;
    EXPECT_GE(static_cast<int>(docs.size()), lastAck + 1);
    for (int i = 0; i <= lastAck; ++i) EXPECT_TRUE(backend->database().get({"stream", "d" + std::to_string(i)}).exists) << i;
    // The store goes on working after the crash.
    backend->database().commit({Write::set({"stream", "after"}, {})});
    EXPECT_TRUE(backend->database().get({"stream", "after"}).exists);
}

STORE_BACKENDS(Concurrency);

}  // namespace
