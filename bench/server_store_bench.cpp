// Store figures on any store location (a PostgreSQL server included): single-document transaction latency, a filtered query over
// 100,000 documents, how long another process's commit takes to reach a live
// listener, how often single-document transactions of many processes on one
// balance need another attempt or give up (store_bench has the big-map figures).
// Prints medians and 95th percentiles; run it from scripts/bench.
//
//   server_store_bench [--docs N] [--samples N] [--store LOCATION]   (default: a fresh SQLite file;
//                                                             a postgresql:// URI of an empty database)
//   server_store_bench --writer LOCATION N     (internal: the second process)
//   server_store_bench --adder LOCATION N      (internal: one of the contending processes)

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "async_store.h"
#include "child_process.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "transaction.h"
#include "value_codec.h"

using namespace cloud;
using Clock = std::chrono::steady_clock;

namespace {

// Microseconds on the steady clock. The writer process stamps each pulse with this value and the
// listener subtracts it from its own reading, so the latency figure only holds when both processes
// read the same clock.
std::int64_t monotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

struct Figures {
    double median, p95, max;
};

// Takes the samples by value and sorts that copy. Each figure is the element at the truncated
// index q × (n − 1). For 200 samples the median is index 99 (from 99.5) and p95 is index 189 (from
// 189.05); max is the last element.
Figures summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
    return {at(0.5), at(0.95), samples.back()};
}

void report(const char* what, const char* unit, const Figures& f, std::size_t n) {
    std::printf("%-44s median %8.3f %s   p95 %8.3f %s   max %8.3f %s   (n=%zu)\n", what, f.median, unit, f.p95, unit, f.max, unit, n);
}

template <class F>
double millisecondsOf(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Each sample is one whole runTransaction call: read the balance, then write it back plus one.
void benchTransactions(Database& db, int samples) {
    // Creates the document first, because the transaction reads its walletBalance field through a
    // pointer and needs the field to exist.
    db.commit({Write::set({"users", "bench"}, {{"walletBalance", Value(0.0)}, {"username", Value("bench")}})});
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i)
        ms.push_back(millisecondsOf([&] {
            runTransaction(db, [&](Transaction& tx) {
                const double b = tx.get({"users", "bench"}).field("walletBalance")->asNumber();
                tx.update({"users", "bench"}, {{"walletBalance", Value(b + 1.0)}});
            });
        }));
    report("single-document transaction", "ms", summarise(ms), ms.size());
}

// Fills the store in commits of kBatch documents, so 100,000 documents take 100 commits. Then it
// times two queries, each repeated `samples` times.
void benchFilteredQuery(Database& db, int docs, int samples) {
    constexpr int kBatch = 1000;
    const double fill = millisecondsOf([&] {
        for (int start = 0; start < docs; start += kBatch) {
            std::vector<Write> writes;
            for (int i = start; i < std::min(docs, start + kBatch); ++i) {
                // One document in 20,000 has a pending request.
                const Value request = i % 20000 == 7 ? Value(100.0 + i) : (i % 2 ? Value(0) : Value(0.0));
                writes.push_back(Write::set({"users", "player" + std::to_string(i)},
                                            {{"username", Value("Player " + std::to_string(i))},
                                             {"walletBalance", Value(static_cast<double>(i % 5000))},
                                             {"depositRequest", request},
                                             {"withdrawalRequest", Value(0.0)},
                                             {"userRole", Value("user")}}));
            }
            db.commit(writes);
        }
    });
    std::printf("(filled %d player documents in %.0f ms)\n", docs, fill);

    // found keeps the count from the last sample, and the label reports that count.
    const auto q = Query("users").where("depositRequest", Filter::Op::Greater, Value(0.0));
    std::size_t found = 0;
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) ms.push_back(millisecondsOf([&] { found = db.query(q).documents.size(); }));
    char label[96];
    std::snprintf(label, sizeof label, "filtered query, %d docs -> %zu", docs, found);
    report(label, "ms", summarise(ms), ms.size());

    const auto top = Query("users").order("walletBalance", true).take(10);
    ms.clear();
    for (int i = 0; i < samples; ++i) ms.push_back(millisecondsOf([&] { found = db.query(top).documents.size(); }));
    std::snprintf(label, sizeof label, "ordered query with limit 10, %d docs", docs);
    report(label, "ms", summarise(ms), ms.size());
}

void benchListenerLatency(const std::string& path, const std::shared_ptr<StoreBackend>& backend, int samples) {
    // The aliasing shared_ptr points at the backend's Database but shares ownership of the
    // backend, which stays alive while the AsyncStore holds it.
    AsyncStore store(std::shared_ptr<Database>(backend, &backend->database()));
    QObject context;
    std::vector<double> ms;
    int seen = 0;
    store.listenDocument({"pulse", "p"}, &context, [&](Result<DocumentSnapshot> r) {
        // Error results are skipped, and so is the empty snapshot that can arrive before the
        // writer's first commit; neither yields a sample.
        if (!r.ok() || !r.value().exists) return;
        ++seen;
        const auto sent = r.value().field("sentAt")->asInteger();
        ms.push_back(static_cast<double>(monotonicMicros() - sent) / 1000.0);
    });
    // The writer is this same executable started in --writer mode on the same location.
    ChildProcess writer({QCoreApplication::applicationFilePath().toStdString(), "--writer", path, std::to_string(samples)});
    QElapsedTimer t;
    t.start();
    while (seen < samples && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    writer.wait();
    report("other process's commit -> listener", "ms", summarise(ms), ms.size());
}

int runWriter(const char* path, int n) {
    auto backend = openStore(path);
    for (int i = 0; i < n; ++i) {
        // Spaced out and off the poll grid, as real commits are.
        std::this_thread::sleep_for(std::chrono::milliseconds(37 + (i * 13) % 29));
        backend->database().commit({Write::set({"pulse", "p"}, {{"sentAt", Value(monotonicMicros())}, {"i", Value(i)}})});
    }
    return 0;
}

// N transactions adding 1 to one balance; prints "attempts A failures F".
int runAdder(const char* location, int n) {
    auto backend = openStore(location);
    long attempts = 0;
    int failures = 0;
    for (int i = 0; i < n; ++i) {
        try {
            runTransaction(backend->database(), [&](Transaction& tx) {
                ++attempts;
                const double b = tx.get({"users", "contended"}).field("walletBalance")->asNumber();
                tx.update({"users", "contended"}, {{"walletBalance", Value(b + 1.0)}});
            });
        } catch (const Error& e) {
            // Only an aborted transaction counts as giving up; any other error is rethrown and
            // ends the child.
            if (e.code() != code::kAborted) throw;
            ++failures;
        }
    }
    std::printf("attempts %ld failures %d\n", attempts, failures);
    return 0;
}

// Every call resets the contended balance to 0, so the 16-process round does not start from what
// the 4-process round left. The timed span covers launching every child and waiting for all of
// them.
void benchContention(const std::string& location, Database& db, int processes, int each) {
    db.commit({Write::set({"users", "contended"}, {{"walletBalance", Value(0.0)}})});
    std::vector<std::unique_ptr<ChildProcess>> children;
    const double ms = millisecondsOf([&] {
        for (int p = 0; p < processes; ++p)
            children.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
                QCoreApplication::applicationFilePath().toStdString(), "--adder", location, std::to_string(each)}));
        for (auto& c : children) c->wait();
    });
    long attempts = 0;
    int failures = 0;
    for (auto& c : children) {
        long a = 0;
        int f = 0;
        // A child with no output line, or a line that does not parse, adds nothing to either
        // total.
        if (auto line = c->readLine(); line && std::sscanf(line->c_str(), "attempts %ld failures %d", &a, &f) == 2) {
            attempts += a;
            failures += f;
        }
    }
    const int total = processes * each;
    // Each committed transaction adds exactly 1. With 4 processes × 50 and 3 failures, the balance
    // must read 197. The commit rate divides those 197 by the elapsed seconds.
    const double balance = db.get({"users", "contended"}).field("walletBalance")->asNumber();
    std::printf("%2d processes x %d transactions on one balance: %.2f attempts each, %d failed (%.2f %%), "
                "balance %s (%.0f of %d), %.0f commits/s\n",
                processes, each, static_cast<double>(attempts) / total, failures, 100.0 * failures / total,
                balance == total - failures ? "exact" : "WRONG", balance, total - failures, (total - failures) / (ms / 1000.0));
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures appear as they are measured
    // The child modes are checked before QCoreApplication is built and need exactly three
    // arguments, so a parent run with flags never matches them.
    if (argc == 4 && std::strcmp(argv[1], "--writer") == 0) return runWriter(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--adder") == 0) return runAdder(argv[2], std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    int docs = 100000, samples = 200;
    std::string location;
    // Flags are read in pairs; a trailing flag without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--store") == 0) location = argv[i + 1];
        if (std::strcmp(argv[i], "--docs") == 0) docs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--samples") == 0) samples = std::atoi(argv[i + 1]);
    }
    TempDir dir;
    if (location.empty()) location = dir.file("bench.db").string();
    std::printf("(store: %s)\n", isServerLocation(location) ? "PostgreSQL" : "SQLite");
    std::shared_ptr<StoreBackend> backend = openStore(location);
    // Transactions and contention run before the player documents are written, so they see a store
    // without the 100,000 players; listener latency runs last, on the full store.
    benchTransactions(backend->database(), samples);
    for (int processes : {4, 16}) benchContention(location, backend->database(), processes, 50);
    benchFilteredQuery(backend->database(), docs, samples);
    benchListenerLatency(location, backend, std::min(samples, 100));
    return 0;
}
