// The server store: the same documents, index and change log as the embedded store,
// kept in PostgreSQL tables of the schema "zorvanta" so that many programs on many
// machines share one store. Values are stored in the store's own binary encoding and
// every top-level field is indexed by its order-preserving key (bytea, compared byte
// by byte), so filters and orderings mean exactly what they mean in the embedded store.
//
// Commits are serialised by the row that holds the commit sequence number: a commit
// takes that row first, so sequence numbers become visible in order and a listener
// that has seen commit N has seen every commit before it.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "error.h"
#include "index_scan.h"
#include "pg_connection.h"
#include "query_match.h"
#include "sort_key.h"
#include "store_backend.h"
#include "value_codec.h"
#include "write_apply.h"

namespace cloud {
namespace {

constexpr std::int64_t kSchemaVersion = 1;
constexpr Version kChangeLogLength = 20000;
// Any constant: serialises the creation of the tables by programs starting together.
constexpr std::int64_t kSchemaLock = 0x5A525654;

// Text columns compare byte by byte ("C"), as document ids do in the embedded store.
const char* const kSchema = R"sql(
CREATE SCHEMA IF NOT EXISTS zorvanta;
CREATE TABLE IF NOT EXISTS zorvanta.meta(key text COLLATE "C" PRIMARY KEY, value bigint NOT NULL);
INSERT INTO zorvanta.meta(key, value) VALUES ('sequence', 0), ('pruned_through', 0), ('schema_version', 1)
  ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS zorvanta.documents(
  collection text COLLATE "C" NOT NULL, id text COLLATE "C" NOT NULL, data bytea NOT NULL, version bigint NOT NULL,
  PRIMARY KEY (collection, id));
CREATE TABLE IF NOT EXISTS zorvanta.field_index(
  collection text COLLATE "C" NOT NULL, field text COLLATE "C" NOT NULL, key bytea NOT NULL, id text COLLATE "C" NOT NULL,
  PRIMARY KEY (collection, field, key, id));
CREATE INDEX IF NOT EXISTS field_index_by_document ON zorvanta.field_index(collection, id);
CREATE TABLE IF NOT EXISTS zorvanta.changes(seq bigint NOT NULL, collection text COLLATE "C" NOT NULL, id text COLLATE "C" NOT NULL);
CREATE INDEX IF NOT EXISTS changes_by_seq ON zorvanta.changes(seq);
CREATE TABLE IF NOT EXISTS zorvanta.accounts(
  uid text COLLATE "C" PRIMARY KEY, email text NOT NULL, email_key text COLLATE "C" NOT NULL UNIQUE,
  password_hash text NOT NULL, created_at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS zorvanta.sessions(
  token_hash text COLLATE "C" PRIMARY KEY, uid text COLLATE "C" NOT NULL REFERENCES zorvanta.accounts(uid) ON DELETE CASCADE,
  created_at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS zorvanta.failed_sign_ins(email_key text COLLATE "C" NOT NULL, at bigint NOT NULL);
CREATE INDEX IF NOT EXISTS failed_sign_ins_by_key ON zorvanta.failed_sign_ins(email_key, at);
)sql";

Timestamp nowUtc() {
    using namespace std::chrono;
    return Timestamp{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

using pg::bytea;
using pg::int8;
using pg::text;

constexpr const char* kListenChannel = "LISTEN zorvanta_changes";

// One connection that LISTENs for the commits of every program on the server and
// tells the watchers. When the connection is lost the watchers are told at once (they
// keep what they have and catch up from the change log), and again when it is back.
class CommitNotices {
public:
    explicit CommitNotices(std::string uri) : uri_(std::move(uri)) {
        if (::pipe(wakePipe_) != 0) throw Error(code::kInternal, "No pipe for the commit watcher");
        thread_ = std::thread([this] { run(); });
    }
    ~CommitNotices() {
        stopping_ = true;
        [[maybe_unused]] const auto n = ::write(wakePipe_[1], "x", 1);
        thread_.join();
        ::close(wakePipe_[0]);
        ::close(wakePipe_[1]);
    }
    CommitNotices(const CommitNotices&) = delete;
    CommitNotices& operator=(const CommitNotices&) = delete;

    std::shared_ptr<void> add(std::function<void()> notice) {
        std::lock_guard lock(mutex_);
        const auto id = nextId_++;
        watchers_.emplace(id, std::move(notice));
        // Dropping the token waits for a notice in progress: none runs after it.
        return std::shared_ptr<void>(nullptr, [this, id](void*) {
            std::lock_guard lock(mutex_);
            watchers_.erase(id);
        });
    }

private:
    void tellAll() {
        std::lock_guard lock(mutex_);
        for (const auto& [id, notice] : watchers_) notice();
    }

    // Sleeps up to `ms`; false when asked to stop.
    bool pause(int ms) {
        pollfd p{wakePipe_[0], POLLIN, 0};
        ::poll(&p, 1, ms);
        return !stopping_;
    }

    void run() {
        int retryMs = 100;
        while (!stopping_) {
            std::unique_ptr<pg::Connection> c;
            try {
                c = std::make_unique<pg::Connection>(uri_);
                c->exec(kListenChannel);
            } catch (const Error&) {
                if (!pause(retryMs)) return;
                retryMs = std::min(retryMs * 2, 5000);
                continue;
            }
            retryMs = 100;
            tellAll();  // whatever landed while nobody listened
            while (!stopping_) {
                pollfd p[2] = {{PQsocket(c->handle()), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
                ::poll(p, 2, 5000);
                if (stopping_) return;
                if (!PQconsumeInput(c->handle()) || PQstatus(c->handle()) != CONNECTION_OK) break;
                bool any = false;
                while (PGnotify* n = PQnotifies(c->handle())) {
                    any = true;
                    PQfreemem(n);
                }
                if (any) tellAll();
            }
            tellAll();  // lost: the watchers look for themselves until it is back
        }
    }

    std::string uri_;
    std::atomic<bool> stopping_{false};
    int wakePipe_[2] = {-1, -1};
    std::mutex mutex_;
    std::map<std::uint64_t, std::function<void()>> watchers_;
    std::uint64_t nextId_ = 1;
    std::thread thread_;
};

class PostgresDatabase final : public Database, public AccountStore {
public:
    explicit PostgresDatabase(const std::string& uri) : uri_(uri), location_(pg::describe(uri)), pool_(uri) {
        pool_.with([&](pg::Connection& c) { initialise(c); });
    }

    // ---- documents ----

    DocumentSnapshot get(const DocumentPath& path) override {
        validateSegment(path.collection, "collection name");
        validateSegment(path.id, "document id");
        return pool_.with([&](pg::Connection& c) { return readDocument(c, path); });
    }

    QueryResult query(const Query& q) override {
        validateQuery(q);
        std::vector<DocumentSnapshot> found;
        pool_.with([&](pg::Connection& c) {
            found.clear();
            auto consider = [&](const std::string& id, std::string_view data, Version version) {
                DocumentSnapshot s{{q.collection, id}, true, decodeDocument({q.collection, id}, data), version};
                if (!matchesFilters(q, s.data) || !hasOrderKeys(q, s.data)) return false;
                found.push_back(std::move(s));
                return true;
            };
            if (auto scan = planScan(q)) {
                // Rows in the first ordering's order can stop once the limit is reached and
                // the index key moves past the last one kept (ties are settled by the sort);
                // they are read in pages, each after the last (key, id) of the one before,
                // so a short answer does not fetch the whole range. Each index row fetches its
                // document by key (the OFFSET 0 keeps the planner from turning that into a
                // scan of the whole collection when its statistics are not there yet).
                const bool canStop = scan->followsFirstOrder && q.limit;
                const std::int64_t page = canStop ? std::max<std::int64_t>(64, 2 * static_cast<std::int64_t>(*q.limit)) : -1;
                std::string lastKeptKey, afterKey, afterId;
                for (bool first = true, more = true; more; first = false) {
                    std::vector<pg::Param> params{text(q.collection), text(scan->field), bytea(scan->lower), bytea(scan->upper),
                                                  int8(page), bytea(afterKey), text(afterId), int8(first ? 1 : 0)};
                    const auto rows = c.run(
                        scan->descending
                            ? "SELECT f.id, d.data, d.version, f.key FROM zorvanta.field_index f CROSS JOIN LATERAL (SELECT data, version "
                              "FROM zorvanta.documents d WHERE d.collection = f.collection AND d.id = f.id OFFSET 0) d "
                              "WHERE f.collection = $1 AND f.field = $2 "
                              "AND f.key >= $3 AND f.key < $4 AND ($8 = 1 OR (f.key, f.id) < ($6, $7)) "
                              "ORDER BY f.key DESC, f.id DESC LIMIT CASE WHEN $5 < 0 THEN NULL ELSE $5 END"
                            : "SELECT f.id, d.data, d.version, f.key FROM zorvanta.field_index f CROSS JOIN LATERAL (SELECT data, version "
                              "FROM zorvanta.documents d WHERE d.collection = f.collection AND d.id = f.id OFFSET 0) d "
                              "WHERE f.collection = $1 AND f.field = $2 "
                              "AND f.key >= $3 AND f.key < $4 AND ($8 = 1 OR (f.key, f.id) > ($6, $7)) "
                              "ORDER BY f.key, f.id LIMIT CASE WHEN $5 < 0 THEN NULL ELSE $5 END",
                        params);
                    more = page > 0 && rows.rows() == page;
                    for (int i = 0; i < rows.rows(); ++i) {
                        const auto key = rows.bytes(i, 3);
                        if (canStop && found.size() >= *q.limit && key != lastKeptKey) {
                            more = false;
                            break;
                        }
                        if (consider(rows.text(i, 0), rows.bytes(i, 1), rows.integer(i, 2))) lastKeptKey = key;
                    }
                    if (more) {
                        afterKey = rows.bytes(rows.rows() - 1, 3);
                        afterId = rows.text(rows.rows() - 1, 0);
                    }
                }
            } else {
                const auto rows = c.run("SELECT id, data, version FROM zorvanta.documents WHERE collection = $1 ORDER BY id",
                                        {text(q.collection)});
                for (int i = 0; i < rows.rows(); ++i) consider(rows.text(i, 0), rows.bytes(i, 1), rows.integer(i, 2));
            }
        });
        orderAndLimit(q, found);
        return {std::move(found)};
    }

    Version commit(const std::vector<Write>& writes, const std::vector<ReadVersion>& reads) override {
        for (const auto& w : writes) validateWrite(w);
        return pool_.with([&](pg::Connection& c) {
            // The commit lands without waiting for the disk, so the sequence row and the
            // documents' locks are held for the work alone, not for a WAL flush each: commits
            // queue for a moment instead of one flush after another, and the flushes of
            // many commits are shared. It is acknowledged only once made durable below.
            pg::Transaction tx(c);
            c.exec("SET LOCAL synchronous_commit = off");
            const Version seq = commitIn(c, writes, reads);
            tx.commit();
            waitUntilDurable(c);
            return seq;
        });
    }

    // A small transaction that writes to the WAL and commits with the session's own
    // synchronous_commit: its flush (and a synchronous standby's confirmation) covers
    // every record before it, the commit just made included. A later commit that read
    // what this one wrote is behind it in the WAL, so a crash before the flush loses
    // both, never the earlier one alone; only a reader may briefly see a commit that is
    // not yet on disk, as with any commit whose acknowledgement is still on its way.
    static void waitUntilDurable(pg::Connection& c) { c.exec("SELECT pg_logical_emit_message(true, 'zorvanta', '')"); }

    // The commit's work inside an open transaction on `c`.
    Version commitIn(pg::Connection& c, const std::vector<Write>& writes, const std::vector<ReadVersion>& reads) {
        // Commits on one document queue on that document's lock, taken for all of a
        // commit's documents in one order; commits on other documents go on meanwhile.
        std::set<std::string> touched;
        for (const auto& r : reads) touched.insert(r.path.toString());
        for (const auto& w : writes) touched.insert(w.path.toString());
        c.run("SELECT count(pg_advisory_xact_lock(h)) FROM (SELECT hashtextextended(p, 0) AS h "
              "FROM unnest(string_to_array($1, '//')) AS p ORDER BY h) AS l",
              {text(joinPaths(touched.begin(), touched.end()))});
        for (const auto& r : reads) {
            const auto rows = c.run("SELECT version FROM zorvanta.documents WHERE collection = $1 AND id = $2",
                                    {text(r.path.collection), text(r.path.id)});
            const Version current = rows.rows() ? rows.integer(0, 0) : 0;
            if (current != r.version)
                throw Error(code::kAborted, "The document " + r.path.toString() + " changed after it was read");
        }
        const Timestamp now = nowUtc();
        for (const auto& w : writes) applyOne(c, w, now);
        // Only now the sequence row, for one statement: it numbers the commit, stamps the
        // documents and the log with that number, and holds later commits back until this
        // one has landed, so that numbers become visible in order. The notice is delivered
        // to listening programs when the commit lands, not before.
        std::vector<std::string> paths;
        for (const auto& w : writes) paths.push_back(w.path.toString());
        const Version seq =
            c.run("WITH s AS (UPDATE zorvanta.meta SET value = value + 1 WHERE key = 'sequence' RETURNING value), "
                  "p AS (SELECT split_part(x, '/', 1) COLLATE \"C\" AS collection, split_part(x, '/', 2) COLLATE \"C\" AS id "
                  "FROM unnest(string_to_array($1, '//')) AS x), "
                  "d AS (UPDATE zorvanta.documents t SET version = s.value FROM s, p WHERE t.collection = p.collection AND t.id = p.id), "
                  "c AS (INSERT INTO zorvanta.changes(seq, collection, id) SELECT s.value, p.collection, p.id FROM s, p) "
                  "SELECT value, pg_notify('zorvanta_changes', value::text) FROM s",
                  {text(joinPaths(paths.begin(), paths.end()))})
                .integer(0, 0);
        if (seq % 1024 == 0) pruneChanges(c, seq);
        return seq;
    }

    // "c/a//c/b": segments never hold '/' and are never empty, so "//" separates.
    template <class It>
    static std::string joinPaths(It begin, It end) {
        std::string out;
        for (auto it = begin; it != end; ++it) out += (out.empty() ? "" : "//") + *it;
        return out;
    }

    Version latestVersion() override {
        return pool_.with([&](pg::Connection& c) { return metaValue(c, "sequence"); });
    }

    ChangeBatch changesSince(Version after) override {
        return pool_.with([&](pg::Connection& c) {
            // One snapshot for the sequence number and the log it counts.
            pg::Transaction tx(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            ChangeBatch batch;
            const auto meta = c.run(
                "SELECT (SELECT value FROM zorvanta.meta WHERE key = 'sequence'), "
                "(SELECT value FROM zorvanta.meta WHERE key = 'pruned_through')");
            batch.latest = meta.integer(0, 0);
            batch.truncated = after < meta.integer(0, 1);
            if (!batch.truncated && batch.latest > after) {
                std::set<DocumentPath> seen;
                const auto rows = c.run("SELECT collection, id FROM zorvanta.changes WHERE seq > $1 AND seq <= $2 ORDER BY seq",
                                        {int8(after), int8(batch.latest)});
                for (int i = 0; i < rows.rows(); ++i) {
                    DocumentPath p{rows.text(i, 0), rows.text(i, 1)};
                    if (seen.insert(p).second) batch.changed.push_back(std::move(p));
                }
            }
            tx.commit();
            return batch;
        });
    }

    std::vector<ListedDocument> listCollection(const std::string& collection) override {
        validateSegment(collection, "collection name");
        return pool_.with([&](pg::Connection& c) {
            const auto rows = c.run("SELECT id, data, version FROM zorvanta.documents WHERE collection = $1 ORDER BY id", {text(collection)});
            std::vector<ListedDocument> listed;
            for (int i = 0; i < rows.rows(); ++i) {
                ListedDocument d{{{collection, rows.text(i, 0)}, false, {}, 0}, {}};
                try {
                    d.snapshot.data = decodeDocument(d.snapshot.path, rows.bytes(i, 1));
                    d.snapshot.exists = true;
                    d.snapshot.version = rows.integer(i, 2);
                } catch (const Error& e) {
                    d.damage = e.message();
                }
                listed.push_back(std::move(d));
            }
            return listed;
        });
    }

    std::shared_ptr<void> watchCommits(std::function<void()> notice) override {
        std::lock_guard lock(noticesMutex_);
        if (!notices_) notices_ = std::make_unique<CommitNotices>(uri_);
        return notices_->add(std::move(notice));
    }

    // ---- accounts ----

    void insertAccount(const AccountRecord& a) override {
        pool_.with([&](pg::Connection& c) {
            try {
                c.run("INSERT INTO zorvanta.accounts(uid, email, email_key, password_hash, created_at) VALUES ($1, $2, $3, $4, $5)",
                      {text(a.uid), text(a.email), text(a.emailKey), text(a.passwordHash), int8(a.createdAt.micros)});
            } catch (const Error& e) {
                if (e.code() == pg::kAlreadyExists)
                    throw Error("already-exists", "An account with this e-mail address exists already");
                throw;
            }
        });
    }

    std::optional<AccountRecord> findByEmailKey(const std::string& key) override {
        return findAccount("SELECT uid, email, email_key, password_hash, created_at FROM zorvanta.accounts WHERE email_key = $1", key);
    }

    std::optional<AccountRecord> findByUid(const std::string& uid) override {
        return findAccount("SELECT uid, email, email_key, password_hash, created_at FROM zorvanta.accounts WHERE uid = $1", uid);
    }

    void deleteAccount(const std::string& uid) override {
        pool_.with([&](pg::Connection& c) { c.run("DELETE FROM zorvanta.accounts WHERE uid = $1", {text(uid)}); });
    }

    void insertSession(const std::string& tokenHash, const std::string& uid, Timestamp at) override {
        pool_.with([&](pg::Connection& c) {
            c.run("INSERT INTO zorvanta.sessions(token_hash, uid, created_at) VALUES ($1, $2, $3)",
                  {text(tokenHash), text(uid), int8(at.micros)});
        });
    }

    std::optional<std::string> sessionUid(const std::string& tokenHash) override {
        return pool_.with([&](pg::Connection& c) -> std::optional<std::string> {
            const auto rows = c.run("SELECT uid FROM zorvanta.sessions WHERE token_hash = $1", {text(tokenHash)});
            if (!rows.rows()) return std::nullopt;
            return rows.text(0, 0);
        });
    }

    void deleteSession(const std::string& tokenHash) override {
        pool_.with([&](pg::Connection& c) { c.run("DELETE FROM zorvanta.sessions WHERE token_hash = $1", {text(tokenHash)}); });
    }

    void recordFailedSignIn(const std::string& key, Timestamp at) override {
        pool_.with([&](pg::Connection& c) {
            pg::Transaction tx(c);
            c.run("INSERT INTO zorvanta.failed_sign_ins(email_key, at) VALUES ($1, $2)", {text(key), int8(at.micros)});
            // Old failures no longer count; keep the table small.
            c.run("DELETE FROM zorvanta.failed_sign_ins WHERE at < $1", {int8(at.micros - std::int64_t{86400} * 1000000)});
            tx.commit();
        });
    }

    int countFailedSignIns(const std::string& key, Timestamp since) override {
        return pool_.with([&](pg::Connection& c) {
            return static_cast<int>(
                c.run("SELECT count(*) FROM zorvanta.failed_sign_ins WHERE email_key = $1 AND at >= $2", {text(key), int8(since.micros)})
                    .integer(0, 0));
        });
    }

    bool admitSignInAttempt(const std::string& key, Timestamp since, Timestamp at, int limit) override {
        return pool_.with([&](pg::Connection& c) {
            pg::Transaction tx(c);
            // Attempts on one address, from any program, take turns for the count and the
            // record. The two-key advisory locks are a space apart from the documents' (one
            // key); 1 is the sign-in attempts'.
            c.run("SELECT pg_advisory_xact_lock(1, hashtext($1))", {text(key)});
            const auto failures =
                c.run("SELECT count(*) FROM zorvanta.failed_sign_ins WHERE email_key = $1 AND at >= $2", {text(key), int8(since.micros)})
                    .integer(0, 0);
            if (failures >= limit) return false;
            c.run("INSERT INTO zorvanta.failed_sign_ins(email_key, at) VALUES ($1, $2)", {text(key), int8(at.micros)});
            c.run("DELETE FROM zorvanta.failed_sign_ins WHERE at < $1", {int8(at.micros - std::int64_t{86400} * 1000000)});
            tx.commit();
            return true;
        });
    }

    void clearFailedSignIns(const std::string& key) override {
        pool_.with([&](pg::Connection& c) { c.run("DELETE FROM zorvanta.failed_sign_ins WHERE email_key = $1", {text(key)}); });
    }

    [[nodiscard]] const std::string& location() const { return location_; }

private:
    void initialise(pg::Connection& c) {
        pg::Transaction tx(c);
        c.run("SELECT pg_advisory_xact_lock($1)", {int8(kSchemaLock)});
        const bool exists = c.run("SELECT to_regclass('zorvanta.meta') IS NOT NULL").integer(0, 0) != 0;
        if (exists) {
            const auto rows = c.run("SELECT value FROM zorvanta.meta WHERE key = 'schema_version'");
            if (!rows.rows())
                throw Error(code::kDataLoss, "The database " + location_ + " holds a schema \"zorvanta\" that is not a Zorvanta store");
            if (rows.integer(0, 0) > kSchemaVersion)
                throw Error(code::kFailedPrecondition, "The store " + location_ + " was made by a newer version of Zorvanta");
        } else {
            PGresult* r = PQexec(c.handle(), kSchema);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            std::string detail = ok ? "" : PQresultErrorMessage(r);
            PQclear(r);
            if (!ok) throw Error(code::kFailedPrecondition, "The store " + location_ + " could not be set up (" + detail + ")");
        }
        tx.commit();
    }

    DocumentSnapshot readDocument(pg::Connection& c, const DocumentPath& path) {
        const auto rows = c.run("SELECT data, version FROM zorvanta.documents WHERE collection = $1 AND id = $2",
                                {text(path.collection), text(path.id)});
        DocumentSnapshot s{path, false, {}, 0};
        if (rows.rows()) {
            s.exists = true;
            s.data = decodeDocument(path, rows.bytes(0, 0));
            s.version = rows.integer(0, 1);
        }
        return s;
    }

    std::int64_t metaValue(pg::Connection& c, const char* key) {
        const auto rows = c.run("SELECT value FROM zorvanta.meta WHERE key = $1", {text(key)});
        return rows.rows() ? rows.integer(0, 0) : 0;
    }

    // Writes the document and its index rows; its version is stamped with the commit's
    // number afterwards.
    void applyOne(pg::Connection& c, const Write& w, Timestamp now) {
        std::optional<Map> old;
        bool existed = false;
        try {
            DocumentSnapshot before = readDocument(c, w.path);
            existed = before.exists;
            if (before.exists) old = std::move(before.data);
        } catch (const Error& e) {
            // A damaged document can still be deleted; nothing else may build on it.
            if (e.code() != code::kDataLoss || w.kind != Write::Kind::Delete) throw;
            existed = true;
        }
        const std::optional<Map> after = applyWrite(old, w, now);

        const auto collection = text(w.path.collection), id = text(w.path.id);
        if (existed) c.run("DELETE FROM zorvanta.field_index WHERE collection = $1 AND id = $2", {collection, id});
        if (after) {
            if (!after->empty()) {
                // One statement for all the fields: $1 collection, $2 id, then field and key pairs.
                std::string sql = "INSERT INTO zorvanta.field_index(collection, field, key, id) VALUES ";
                std::vector<pg::Param> params{collection, id};
                for (const auto& [field, value] : *after) {
                    const auto n = params.size();
                    sql += (n > 2 ? ", ($1, $" : "($1, $") + std::to_string(n + 1) + ", $" + std::to_string(n + 2) + ", $2)";
                    params.push_back(text(field));
                    params.push_back(bytea(sortKey(value)));
                }
                c.runUnprepared(sql + " ON CONFLICT DO NOTHING", params);
            }
            c.run("INSERT INTO zorvanta.documents(collection, id, data, version) VALUES ($1, $2, $3, $4) "
                  "ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data, version = excluded.version",
                  {collection, id, bytea(encodeMap(*after)), int8(0)});
        } else if (existed) {
            c.run("DELETE FROM zorvanta.documents WHERE collection = $1 AND id = $2", {collection, id});
        }
    }

    void pruneChanges(pg::Connection& c, Version seq) {
        const Version keepAfter = seq - kChangeLogLength;
        if (keepAfter <= 0) return;
        c.run("DELETE FROM zorvanta.changes WHERE seq <= $1", {int8(keepAfter)});
        c.run("UPDATE zorvanta.meta SET value = $1 WHERE key = 'pruned_through'", {int8(keepAfter)});
    }

    std::optional<AccountRecord> findAccount(const char* sql, const std::string& arg) {
        return pool_.with([&](pg::Connection& c) -> std::optional<AccountRecord> {
            const auto rows = c.run(sql, {text(arg)});
            if (!rows.rows()) return std::nullopt;
            return AccountRecord{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.text(0, 3), Timestamp{rows.integer(0, 4)}};
        });
    }

    std::string uri_;
    std::string location_;
    pg::Pool pool_;
    std::mutex noticesMutex_;
    std::unique_ptr<CommitNotices> notices_;  // started by the first watcher
};

class PostgresBackend final : public StoreBackend {
public:
    explicit PostgresBackend(const std::string& uri) : db_(uri) {}
    Database& database() override { return db_; }
    AccountStore& accounts() override { return db_; }
    std::string location() const override { return db_.location(); }

private:
    PostgresDatabase db_;
};

}  // namespace

std::unique_ptr<StoreBackend> openPostgresStore(const std::string& uri) {
    pg::checkNoPassword(uri);
    return std::make_unique<PostgresBackend>(uri);
}

}  // namespace cloud
