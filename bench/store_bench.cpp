// Store figures on a filled store (100,000 player documents by default), each next
// to the bare minimum doing the same work measured in the same run: raw SQLite for the
// embedded store, raw libpq on the same server and database for the server store. The
// figures: a single-document transaction, a filtered query, an ordered query with a
// limit whose boundary value has 200 ties, the overview's aggregation, a page after a
// cursor, and how long another process's commit takes to reach a live listener (against
// a raw commit and its raw wake-up: inotify, or LISTEN/NOTIFY on the server); how many
// attempts single-document transactions of 4 and 16 processes on one balance need, and
// whether any gives up; and decoding and parsing very big maps. Run it from scripts/bench.
//
//   store_bench [--docs N] [--samples N] [--store LOCATION]
//        (default: a fresh SQLite file; a postgresql:// URI names an empty database on a server)
//   store_bench --writer LOCATION N     (internal: the other process, through the store)
//   store_bench --raw-writer DIR N      (internal: the other process, raw SQLite + a file)
//   store_bench --raw-pg-writer URI N   (internal: the other process, raw libpq)
//   store_bench --adder LOCATION N      (internal: one of the processes on one balance)

#include <QCoreApplication>

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#ifdef ZORVANTA_HAVE_POSTGRES
#include <libpq-fe.h>
#endif

#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "async_store.h"
#include "bench_support.h"
#include "child_process.h"
#include "json.h"
#include "query_match.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "transaction.h"
#include "value_codec.h"

using namespace cloud;
using namespace bench;

namespace {

// Balances: 9 distinct leaders, then 200 players tied at the 10th place, then the rest.
double balanceOf(int i) { return i < 9 ? 20000.0 + i : i < 209 ? 15000.0 : static_cast<double>(i % 5000); }
// One document in 20,000 has a pending request.
double requestOf(int i) { return i % 20000 == 7 ? 100.0 + i : 0.0; }

Map playerOf(int i) {
    return {{"username", Value("Player " + std::to_string(i))},
            {"walletBalance", i % 2 ? Value(balanceOf(i)) : Value(static_cast<std::int64_t>(balanceOf(i)))},
            {"depositRequest", i % 2 ? Value(static_cast<std::int64_t>(requestOf(i))) : Value(requestOf(i))},
            {"withdrawalRequest", Value(0.0)},
            {"userRole", Value("user")}};
}

// The bare minimum: one table with the two queried numbers as indexed columns and
// the encoded document beside them, in the store's own journal mode.
class RawStore {
public:
    explicit RawStore(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE IF NOT EXISTS raw(id TEXT PRIMARY KEY, balance REAL, request REAL, data BLOB) WITHOUT ROWID");
        exec("CREATE INDEX IF NOT EXISTS raw_balance ON raw(balance, id)");
        exec("CREATE INDEX IF NOT EXISTS raw_request ON raw(request)");
    }
    ~RawStore() {
        for (auto* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        statements_.push_back(s);
        return s;
    }
    void fill(int docs) {
        exec("BEGIN");
        auto* put = prepare("INSERT OR REPLACE INTO raw(id, balance, request, data) VALUES (?1, ?2, ?3, ?4)");
        for (int i = 0; i < docs; ++i) {
            const std::string id = "player" + std::to_string(i), data = encodeMap(playerOf(i));
            sqlite3_bind_text(put, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(put, 2, balanceOf(i));
            sqlite3_bind_double(put, 3, requestOf(i));
            sqlite3_bind_blob(put, 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        exec("COMMIT");
    }
    // Reads the rows of a statement and decodes each document.
    std::size_t readDocuments(sqlite3_stmt* s, int dataColumn) {
        std::size_t n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(s, dataColumn));
            decodeMap(std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s, dataColumn))));
            ++n;
        }
        sqlite3_reset(s);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// The same work without the store: what each figure is set against.
class Baseline {
public:
    virtual ~Baseline() = default;
    virtual void fill(int docs) = 0;
    // Read the player's document and balance, add 1, write both back, durably.
    virtual void transaction(const std::string& id) = 0;
    // The documents with a pending deposit, decoded.
    virtual std::size_t filtered() = 0;
    // The 10 richest, decoded.
    virtual void top10() = 0;
    // 50 documents after (balance, id) in descending order, decoded.
    virtual void pageAfter(double balance, const std::string& id) = 0;
    // What the overview's figures take.
    virtual void overview() = 0;
    [[nodiscard]] virtual const char* overviewWork() const = 0;
    // A raw commit in another process and its raw wake-up here, `samples` times.
    virtual std::vector<double> wakeUps(const std::string& folder, int samples) = 0;
    [[nodiscard]] virtual const char* wakeUpWork() const = 0;
};

std::vector<double> rawWakeUps(const std::string& folder, int samples);
void spacedOut(int i);

class SqliteBaseline final : public Baseline {
public:
    explicit SqliteBaseline(const std::string& path) : raw_(path) {}
    void fill(int docs) override { raw_.fill(docs); }
    void transaction(const std::string& id) override {
        if (!read_) {
            read_ = raw_.prepare("SELECT data, balance FROM raw WHERE id = ?1");
            write_ = raw_.prepare("UPDATE raw SET data = ?1, balance = ?2 WHERE id = ?3");
        }
        sqlite3_bind_text(read_, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(write_, 3, id.c_str(), -1, SQLITE_TRANSIENT);
        raw_.exec("BEGIN IMMEDIATE");
        sqlite3_step(read_);
        const auto* p = static_cast<const char*>(sqlite3_column_blob(read_, 0));
        Map m = decodeMap(std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(read_, 0))));
        const double b = sqlite3_column_double(read_, 1) + 1.0;
        sqlite3_reset(read_);
        m.set("walletBalance", Value(b));
        const std::string data = encodeMap(m);
        sqlite3_bind_blob(write_, 1, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(write_, 2, b);
        sqlite3_step(write_);
        sqlite3_reset(write_);
        raw_.exec("COMMIT");
    }
    std::size_t filtered() override {
        if (!filtered_) filtered_ = raw_.prepare("SELECT data FROM raw WHERE request > 0");
        return raw_.readDocuments(filtered_, 0);
    }
    void top10() override {
        if (!top_) top_ = raw_.prepare("SELECT data FROM raw ORDER BY balance DESC, id DESC LIMIT 10");
        raw_.readDocuments(top_, 0);
    }
    void pageAfter(double balance, const std::string& id) override {
        if (!page_) page_ = raw_.prepare("SELECT data FROM raw WHERE (balance, id) < (?1, ?2) ORDER BY balance DESC, id DESC LIMIT 50");
        sqlite3_bind_double(page_, 1, balance);
        sqlite3_bind_text(page_, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        raw_.readDocuments(page_, 0);
    }
    void overview() override {
        if (!all_) all_ = raw_.prepare("SELECT data FROM raw");
        while (sqlite3_step(all_) == SQLITE_ROW) sqlite3_column_blob(all_, 0);
        sqlite3_reset(all_);
    }
    [[nodiscard]] const char* overviewWork() const override { return "(bare minimum: reading every stored document)"; }
    std::vector<double> wakeUps(const std::string& folder, int samples) override { return rawWakeUps(folder, samples); }
    [[nodiscard]] const char* wakeUpWork() const override { return "(bare minimum: raw commit + inotify wake-up)"; }

private:
    RawStore raw_;
    sqlite3_stmt *read_ = nullptr, *write_ = nullptr, *filtered_ = nullptr, *top_ = nullptr, *page_ = nullptr, *all_ = nullptr;
};

#ifdef ZORVANTA_HAVE_POSTGRES
// Raw libpq on the store's own server and database: one table with the queried numbers
// as indexed columns and the encoded document beside them, statements prepared once,
// binary results, commits with the server's own (durable) settings.
class PgRaw {
public:
    explicit PgRaw(const std::string& uri) : c_(PQconnectdb(uri.c_str())) {
        if (PQstatus(c_) != CONNECTION_OK) throw Error(code::kUnavailable, PQerrorMessage(c_));
    }
    ~PgRaw() { PQfinish(c_); }
    PgRaw(const PgRaw&) = delete;
    PgRaw& operator=(const PgRaw&) = delete;
    PGconn* handle() { return c_; }
    void exec(const char* sql) { check(PQexec(c_, sql), sql); }
    // Runs a statement prepared under `name` (prepared from `sql` on first use); the
    // parameters in text form, the results in binary.
    PGresult* run(const char* name, const char* sql, const std::vector<std::string>& params, const std::vector<int>& binary = {}) {
        if (prepared_.insert(name).second) check(PQprepare(c_, name, sql, static_cast<int>(params.size()), nullptr), sql);
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (std::size_t i = 0; i < params.size(); ++i) {
            values.push_back(params[i].data());
            lengths.push_back(static_cast<int>(params[i].size()));
            formats.push_back(i < binary.size() ? binary[i] : 0);
        }
        return check(PQexecPrepared(c_, name, static_cast<int>(params.size()), values.data(), lengths.data(), formats.data(), 1), sql);
    }
    // Decodes the documents in column 0 of the rows; frees the result.
    static std::size_t decodeAll(PGresult* r) {
        const int n = PQntuples(r);
        for (int i = 0; i < n; ++i) decodeMap(std::string_view(PQgetvalue(r, i, 0), static_cast<std::size_t>(PQgetlength(r, i, 0))));
        PQclear(r);
        return static_cast<std::size_t>(n);
    }
    static double real(PGresult* r, int row, int col) {
        std::uint64_t v = 0;
        for (int i = 0; i < PQgetlength(r, row, col); ++i) v = (v << 8) | static_cast<unsigned char>(PQgetvalue(r, row, col)[i]);
        return std::bit_cast<double>(v);
    }

private:
    PGresult* check(PGresult* r, const char* sql) {
        const auto status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN) {
            const std::string detail = PQresultErrorMessage(r);
            PQclear(r);
            throw Error(code::kInternal, std::string(sql) + ": " + detail);
        }
        return r;
    }
    PGconn* c_;
    std::set<std::string> prepared_;
};

class PgBaseline final : public Baseline {
public:
    explicit PgBaseline(std::string uri) : uri_(std::move(uri)), raw_(uri_) {}
    void fill(int docs) override {
        raw_.exec(
            "DROP TABLE IF EXISTS raw_players; CREATE TABLE raw_players(id text COLLATE \"C\" PRIMARY KEY, balance float8, request float8, "
            "withdrawal float8, data bytea); CREATE INDEX ON raw_players(balance, id); CREATE INDEX ON raw_players(request); "
            "CREATE INDEX ON raw_players(withdrawal); DROP TABLE IF EXISTS raw_pulse; CREATE TABLE raw_pulse(id int PRIMARY KEY, sent "
            "bigint); "
            "INSERT INTO raw_pulse VALUES (1, 0)");
        PQclear(PQexec(raw_.handle(), "COPY raw_players FROM STDIN"));
        std::string lines;
        static const char hex[] = "0123456789abcdef";
        for (int i = 0; i < docs; ++i) {
            lines +=
                "player" + std::to_string(i) + "\t" + std::to_string(balanceOf(i)) + "\t" + std::to_string(requestOf(i)) + "\t0\t\\\\x";
            for (unsigned char ch : encodeMap(playerOf(i))) {
                lines += hex[ch >> 4];
                lines += hex[ch & 15];
            }
            lines += '\n';
        }
        PQputCopyData(raw_.handle(), lines.data(), static_cast<int>(lines.size()));
        PQputCopyEnd(raw_.handle(), nullptr);
        PQclear(PQgetResult(raw_.handle()));
        // Both the store's tables and these are vacuumed and analysed, as a server that has
        // been up a while has them (the superuser's right; a lesser role leaves it to autovacuum).
        PQclear(PQexec(raw_.handle(), "VACUUM ANALYZE raw_players"));
        PQclear(PQexec(raw_.handle(), "VACUUM ANALYZE zorvanta.documents, zorvanta.field_index"));
    }
    void transaction(const std::string& id) override {
        raw_.exec("BEGIN");
        PGresult* r = raw_.run("read", "SELECT data, balance FROM raw_players WHERE id = $1 FOR UPDATE", {id});
        Map m = decodeMap(std::string_view(PQgetvalue(r, 0, 0), static_cast<std::size_t>(PQgetlength(r, 0, 0))));
        const double b = PgRaw::real(r, 0, 1) + 1.0;
        PQclear(r);
        m.set("walletBalance", Value(b));
        PQclear(
            raw_.run("write", "UPDATE raw_players SET data = $1, balance = $2 WHERE id = $3", {encodeMap(m), std::to_string(b), id}, {1}));
        raw_.exec("COMMIT");
    }
    std::size_t filtered() override { return PgRaw::decodeAll(raw_.run("filtered", "SELECT data FROM raw_players WHERE request > 0", {})); }
    void top10() override { PgRaw::decodeAll(raw_.run("top", "SELECT data FROM raw_players ORDER BY balance DESC, id DESC LIMIT 10", {})); }
    void pageAfter(double balance, const std::string& id) override {
        char b[32];
        std::snprintf(b, sizeof b, "%.17g", balance);
        PgRaw::decodeAll(raw_.run(
            "page", "SELECT data FROM raw_players WHERE (balance, id) < ($1, $2) ORDER BY balance DESC, id DESC LIMIT 50", {b, id}));
    }
    void overview() override {
        PQclear(raw_.run("everyone", "SELECT count(*), sum(balance) FROM raw_players", {}));
        PQclear(raw_.run("deposits", "SELECT count(*) FROM raw_players WHERE request > 0", {}));
        PQclear(raw_.run("withdrawals", "SELECT count(*) FROM raw_players WHERE withdrawal > 0", {}));
    }
    [[nodiscard]] const char* overviewWork() const override { return "(bare minimum: count(*) and sum() over the table, two counts)"; }
    std::vector<double> wakeUps(const std::string&, int samples) override {
        PgRaw listener(uri_);
        listener.exec("LISTEN raw_pulse");
        ChildProcess writer({QCoreApplication::applicationFilePath().toStdString(), "--raw-pg-writer", uri_, std::to_string(samples)});
        std::vector<double> ms;
        while (static_cast<int>(ms.size()) < samples) {
            pollfd p{PQsocket(listener.handle()), POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            PQconsumeInput(listener.handle());
            while (PGnotify* n = PQnotifies(listener.handle())) {
                ms.push_back(static_cast<double>(monotonicMicros() - std::atoll(n->extra)) / 1000.0);
                PQfreemem(n);
            }
        }
        writer.wait();
        return ms;
    }
    [[nodiscard]] const char* wakeUpWork() const override { return "(bare minimum: raw commit + NOTIFY, LISTEN wake-up)"; }

private:
    std::string uri_;
    PgRaw raw_;
};

// The other process of the raw wake-up: a durable commit that notifies, spaced out.
int runRawPgWriter(const std::string& uri, int n) {
    PgRaw raw(uri);
    for (int i = 0; i < n; ++i) {
        spacedOut(i);
        const std::string sent = std::to_string(monotonicMicros());
        PQclear(raw.run("pulse",
                        "WITH w AS (UPDATE raw_pulse SET sent = $1::text::bigint WHERE id = 1) SELECT pg_notify('raw_pulse', $1::text)",
                        {sent}));
    }
    return 0;
}
#endif

void fill(Database& db, int docs) {
    constexpr int kBatch = 1000;
    for (int start = 0; start < docs; start += kBatch) {
        std::vector<Write> writes;
        for (int i = start; i < std::min(docs, start + kBatch); ++i)
            writes.push_back(Write::set({"users", "player" + std::to_string(i)}, playerOf(i)));
        db.commit(writes);
    }
}

void benchTransactions(Database& db, Baseline& raw, int docs, int samples) {
    // One player well inside the filled store, however small it is.
    const DocumentPath who{"users", "player" + std::to_string(std::min(12345, docs / 2))};
    const auto store = samplesOf(samples, [&] {
        runTransaction(db, [&](Transaction& tx) {
            const double b = tx.get(who).field("walletBalance")->asNumber();
            tx.update(who, {{"walletBalance", Value(b + 1.0)}});
        });
    });
    const auto bare = samplesOf(samples, [&] { raw.transaction(who.id); });
    report("single-document transaction (filled store)", store, bare, "(target ratio <= 2)");
}

void benchQueries(Database& db, Baseline& raw, int docs, int samples) {
    char label[96];
    std::size_t found = 0, rawFound = 0;
    const auto filtered = Query("users").where("depositRequest", Filter::Op::Greater, Value(0.0));
    const auto f1 = samplesOf(samples, [&] { found = db.query(filtered).documents.size(); });
    const auto f2 = samplesOf(samples, [&] { rawFound = raw.filtered(); });
    std::snprintf(label, sizeof label, "filtered query, %d docs -> %zu (raw %zu)", docs, found, rawFound);
    report(label, f1, f2, "(target ratio <= 3)");

    const auto top = Query("users").order("walletBalance", true).take(10);
    const auto t1 = samplesOf(samples, [&] { found = db.query(top).documents.size(); });
    const auto t2 = samplesOf(samples, [&] { raw.top10(); });
    report("ordered query, limit 10, 200 ties at the 10th", t1, t2, "(target ratio <= 3)");

    // A users page: 50 players by balance, the first page and one deep in the list.
    const auto page = Query("users").order("walletBalance", true).take(50);
    const QueryResult first = db.query(page);
    Query deep = Query("users").order("walletBalance", true).take(docs / 2);
    const DocumentSnapshot middle = db.query(deep).documents.back();
    const Cursor at = cursorAt(page, middle);
    const auto p1 = samplesOf(samples, [&] { found = db.queryAfter(page, at).documents.size(); });
    const auto p2 = samplesOf(samples, [&] { raw.pageAfter(middle.field("walletBalance")->asNumber(), middle.id()); });
    report("page of 50 after a cursor half-way down", p1, p2, "(target ratio <= 3)");

    // The overview's figures: players, total balance, pending requests.
    const auto everyone = Query("users");
    const auto pendingDeposits = Query("users").where("depositRequest", Filter::Op::Greater, Value(0.0));
    const auto pendingWithdrawals = Query("users").where("withdrawalRequest", Filter::Op::Greater, Value(0.0));
    AggregateResult total;
    const auto a1 = samplesOf(std::max(3, samples / 10), [&] {
        total = db.aggregate(everyone, {"walletBalance"});
        db.aggregate(pendingDeposits, {});
        db.aggregate(pendingWithdrawals, {});
    });
    const auto a2 = samplesOf(std::max(3, samples / 10), [&] { raw.overview(); });
    std::snprintf(label, sizeof label, "overview aggregation, %lld docs (target <= 1000 ms)", static_cast<long long>(total.count));
    report(label, a1, a2, raw.overviewWork());
    const auto old = samplesOf(3, [&] { found = db.query(everyone).documents.size(); });
    reportTarget("  before: the whole collection read and built", old, "for comparison");
}

// Waits on inotify for the raw writer's flag file; the file holds the moment the
// writer started its commit.
std::vector<double> rawWakeUps(const std::string& folder, int samples) {
    const int fd = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd, folder.c_str(), IN_MODIFY);
    ChildProcess writer({QCoreApplication::applicationFilePath().toStdString(), "--raw-writer", folder, std::to_string(samples)});
    std::vector<double> ms;
    const int flag = ::open((folder + "/flag").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    alignas(inotify_event) char buffer[4096];
    while (static_cast<int>(ms.size()) < samples) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        const ssize_t len = read(fd, buffer, sizeof buffer);
        bool flagged = false;
        for (ssize_t at = 0; at < len;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len && std::strcmp(e->name, "flag") == 0) flagged = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        std::int64_t sent = 0;
        if (flagged && pread(flag, &sent, sizeof sent, 0) == sizeof sent && sent)
            ms.push_back(static_cast<double>(monotonicMicros() - sent) / 1000.0);
    }
    writer.wait();
    ::close(flag);
    ::close(fd);
    return ms;
}

void benchListenerLatency(const std::string& location, const std::string& folder, const std::shared_ptr<StoreBackend>& backend,
                          Baseline& raw, int samples) {
    std::vector<double> ms;
    double cpu = 0, wall = 0;
    {
        AsyncStore store(std::shared_ptr<Database>(backend, &backend->database()));
        QObject context;
        LoopWaiter waiter;
        int seen = 0;
        store.listenDocument({"pulse", "p"}, &context, [&](Result<DocumentSnapshot> r) {
            if (!r.ok() || !r.value().exists) return;
            ms.push_back(static_cast<double>(monotonicMicros() - r.value().field("sentAt")->asInteger()) / 1000.0);
            if (++seen == samples) waiter.finish();
        });
        const double cpu0 = cpuMilliseconds();
        const auto t0 = SteadyClock::now();
        ChildProcess writer({QCoreApplication::applicationFilePath().toStdString(), "--writer", location, std::to_string(samples)});
        waiter.wait(120000);
        cpu = cpuMilliseconds() - cpu0;
        wall = msSince(t0);
        writer.wait();
        // Then nothing commits: how often the listening process is woken all the same.
        idleFor(1000);
        const long w0 = wakeUps();
        const auto quiet = SteadyClock::now();
        idleFor(5000);
        std::printf("%-46s %10.1f wake-ups/s (the whole process, one listener, no commits)\n", "  idle listener",
                    static_cast<double>(wakeUps() - w0) * 1000.0 / msSince(quiet));
    }
    const auto bare = raw.wakeUps(folder, samples);
    report("other process's commit -> listener (p95 <= 3)", ms, bare, raw.wakeUpWork());
    std::printf("%-46s %10.1f %% of a core while listening\n", "  listener's CPU", wall > 0 ? 100.0 * cpu / wall : 0.0);
}

void spacedOut(int i) {
    // Spaced out and off any poll grid, as real commits are.
    std::this_thread::sleep_for(std::chrono::milliseconds(37 + (i * 13) % 29));
}

// Building a map must stay linear in its keys: a document of 80,000 keys and
// 0.87 MB of JSON take milliseconds, not seconds.
void benchBigMaps() {
    constexpr int kSamples = 3;
    Map document;
    for (int i = 0; i < 80000; ++i) document.set("field" + std::to_string(i), Value(i));
    const std::string encoded = encodeMap(document);
    reportTarget("decode a document of 80,000 keys", samplesOf(kSamples, [&] { decodeMap(encoded); }), "milliseconds, not seconds");

    std::string json = "{";
    int keys = 0;
    while (json.size() < 870000) {
        json += (keys ? ",\"k" : "\"k") + std::to_string(keys) + "\":" + std::to_string(keys);
        ++keys;
    }
    json += "}";
    char label[96];
    std::snprintf(label, sizeof label, "parse %.2f MB of JSON, %d keys", static_cast<double>(json.size()) / 1e6, keys);
    reportTarget(label, samplesOf(kSamples, [&] { parseJsonObject(json); }), "milliseconds, not seconds");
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
            if (e.code() != code::kAborted) throw;
            ++failures;
        }
    }
    std::printf("attempts %ld failures %d\n", attempts, failures);
    return 0;
}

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
        if (auto line = c->readLine(); line && std::sscanf(line->c_str(), "attempts %ld failures %d", &a, &f) == 2) {
            attempts += a;
            failures += f;
        }
    }
    const int total = processes * each;
    const double balance = db.get({"users", "contended"}).field("walletBalance")->asNumber();
    std::printf(
        "%2d processes x %d transactions on one balance: %.2f attempts each, %d gave up (%.2f %%), "
        "balance %s (%.0f of %d), %.0f commits/s\n",
        processes, each, static_cast<double>(attempts) / total, failures, 100.0 * failures / total,
        balance == total - failures ? "exact" : "WRONG", balance, total - failures, (total - failures) / (ms / 1000.0));
    std::fflush(stdout);
}

int runWriter(const char* location, int n) {
    auto backend = openStore(location);
    for (int i = 0; i < n; ++i) {
        spacedOut(i);
        backend->database().commit({Write::set({"pulse", "p"}, {{"sentAt", Value(monotonicMicros())}, {"i", Value(i)}})});
    }
    return 0;
}

int runRawWriter(const std::string& folder, int n) {
    RawStore raw(folder + "/raw-writer.db");
    auto* put = raw.prepare("INSERT OR REPLACE INTO raw(id, balance, request, data) VALUES ('p', ?1, 0, x'00')");
    const int flag = ::open((folder + "/flag").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    for (int i = 0; i < n; ++i) {
        spacedOut(i);
        const std::int64_t sent = monotonicMicros();
        sqlite3_bind_double(put, 1, static_cast<double>(i));
        sqlite3_step(put);
        sqlite3_reset(put);
        if (pwrite(flag, &sent, sizeof sent, 0) != sizeof sent) return 1;
    }
    ::close(flag);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--writer") == 0) return runWriter(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--raw-writer") == 0) return runRawWriter(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--adder") == 0) return runAdder(argv[2], std::atoi(argv[3]));
#ifdef ZORVANTA_HAVE_POSTGRES
    if (argc == 4 && std::strcmp(argv[1], "--raw-pg-writer") == 0) return runRawPgWriter(argv[2], std::atoi(argv[3]));
#endif
    QCoreApplication app(argc, argv);
    int docs = 100000, samples = 200;
    std::string location;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--docs") == 0) docs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--samples") == 0) samples = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--store") == 0) location = argv[i + 1];
    }
    TempDir dir;
    if (location.empty()) location = dir.file("bench.db").string();
    const bool server = isServerLocation(location);
    std::printf("(store: %s; bare minimum: %s)\n", server ? "PostgreSQL" : "SQLite",
                server ? "raw libpq, the same server and database" : "raw SQLite");
    std::shared_ptr<StoreBackend> backend = openStore(location);
    std::unique_ptr<Baseline> baseline;
#ifdef ZORVANTA_HAVE_POSTGRES
    if (server) baseline = std::make_unique<PgBaseline>(location);
#endif
    if (!baseline) baseline = std::make_unique<SqliteBaseline>(dir.file("raw.db").string());
    Baseline& raw = *baseline;
    const double filled = millisecondsOf([&] {
        fill(backend->database(), docs);
        raw.fill(docs);
    });
    std::printf("(filled %d player documents, store and raw, in %.0f ms)\n", docs, filled);
    benchTransactions(backend->database(), raw, docs, samples);
    benchQueries(backend->database(), raw, docs, samples);
    std::filesystem::create_directories(dir.path() / "wake");
    benchListenerLatency(location, (dir.path() / "wake").string(), backend, raw, std::min(samples, 100));
    for (int processes : {4, 16}) benchContention(location, backend->database(), processes, 50);
    benchBigMaps();
    return 0;
}
