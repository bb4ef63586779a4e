// The server store: the same documents, index and change log as the embedded store,
// kept in PostgreSQL tables of the schema "zorvanta" so that many programs on many
// machines share one store. Values are stored in the store's own binary encoding and
// every top-level field is indexed by its order-preserving key (bytea, compared byte
// by byte), so filters and orderings mean exactly what they mean in the embedded store.
//
// Commits are serialised by the row that holds the commit sequence number: a commit
// takes that row first, so sequence numbers become visible in order and a listener
// that has seen commit N has seen every commit before it.
//
// Every statement calls one of the store's functions (postgres_schema.h), which decide
// what the connected role and the signed-in account may do: the programs' role holds no
// table rights. Each pooled connection is bound on the server to the account signed in
// through this store (sign_in, bind_session) before it is used.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "encoded_fields.h"
#include "error.h"
#include "index_scan.h"
#include "pg_connection.h"
#include "postgres_schema.h"
#include "query_match.h"
#include "sort_key.h"
#include "store_backend.h"
#include "value_codec.h"
#include "write_apply.h"

namespace cloud {
namespace {

// Any constant: serialises the creation of the tables by programs starting together.
constexpr std::int64_t kSchemaLock = 0x5A525654;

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
class CommitNotices : public std::enable_shared_from_this<CommitNotices> {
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
        // Dropping the token waits for a notice in progress: none runs after it. The token
        // may outlive the store (its holder and the store end in either order, also at
        // process exit): then the thread has stopped already and there is nothing to undo.
        return std::shared_ptr<void>(nullptr, [weak = weak_from_this(), id](void*) {
            if (const auto self = weak.lock()) {
                std::lock_guard lock(self->mutex_);
                self->watchers_.erase(id);
            }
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

// A change signal woken by the server's notices, with a slow poll beneath.
class NoticedSignal final : public ChangeSignal {
public:
    explicit NoticedSignal(Database& db) : poll_(pollingChangeSignal(kNoticedPollInterval)) {
        notices_ = db.watchCommits([poll = poll_.get()] { poll->interrupt(); });
    }
    void wait() override { poll_->wait(); }
    void interrupt() override { poll_->interrupt(); }

private:
    std::unique_ptr<ChangeSignal> poll_;
    std::shared_ptr<void> notices_;  // dropped first: no notice reaches poll_ after
};

class PostgresDatabase final : public Database, public AccountStore {
    // Runs `work` on a pooled connection bound to this store's signed-in account.
    template <class F>
    auto withBound(F&& work) -> decltype(work(std::declval<pg::Connection&>())) {
        return pool_.with([&](pg::Connection& c) {
            bind(c);
            return work(c);
        });
    }

public:
    explicit PostgresDatabase(const std::string& uri) : uri_(uri), location_(pg::describe(uri)), pool_(uri) {
        pool_.with([&](pg::Connection& c) { initialise(c); });  // before anybody signs in
    }

    // ---- documents ----

    DocumentSnapshot get(const DocumentPath& path) override {
        validateSegment(path.collection, "collection name");
        validateSegment(path.id, "document id");
        return withBound([&](pg::Connection& c) { return readDocument(c, path); });
    }

    QueryResult query(const Query& q) override {
        validateQuery(q);
        return {collect(q, nullptr)};
    }

    QueryResult queryAfter(const Query& q, const Cursor& after) override {
        validateQuery(q);
        validateCursor(q, after);
        return {collect(q, &after)};
    }

    // Counted and summed on the server from the index keys (aggregate_index), so no
    // document is sent. A limit makes which documents count depend on the order, and a
    // filter on a long value has a cut key that cannot decide: those run the query.
    AggregateResult aggregate(const Query& q, const std::vector<std::string>& sumFields) override {
        validateQuery(q);
        std::vector<std::string> fields, lowers, uppers;
        for (const auto& f : q.filters) {
            const auto range = exactFilterRange(f);
            if (!range) return Database::aggregate(q, sumFields);
            fields.push_back(f.field);
            lowers.push_back(range->lower);
            uppers.push_back(range->upper);
        }
        for (const auto& o : q.orderBy) {  // a document without an ordering's key is not in the result
            fields.push_back(o.field);
            lowers.emplace_back();
            uppers.emplace_back(1, '\xff');
        }
        if (q.limit) return Database::aggregate(q, sumFields);
        const auto scan = planScan(q);
        AggregateResult out;
        out.sums.resize(sumFields.size());
        const bool overflowed = withBound([&](pg::Connection& c) {
            const auto rows =
                c.run("SELECT sum_no, total, numbers, others FROM zorvanta.aggregate_index($1, $2, $3, $4, $5, $6, $7)",
                      {text(q.collection), pg::textArray(fields), pg::byteaArray(lowers), pg::byteaArray(uppers),
                       scan ? text(scan->field) : pg::nullText(), pg::boolean(scan && scan->descending), pg::textArray(sumFields)});
            for (int i = 0; i < rows.rows(); ++i) {
                const std::int64_t n = rows.integer(i, 0);
                if (n < 0) return true;
                if (n == 0) {
                    out.count = rows.integer(i, 2);
                } else {
                    FieldSum& sum = out.sums.at(static_cast<std::size_t>(n - 1));
                    sum.total = rows.real(i, 1);
                    sum.numbers = rows.integer(i, 2);
                    sum.others = rows.integer(i, 3);
                }
            }
            return false;
        });
        return overflowed ? Database::aggregate(q, sumFields) : out;
    }

    Version commit(const std::vector<Write>& writes, const std::vector<ReadVersion>& reads) override {
        for (const auto& w : writes) validateWrite(w);
        return withBound([&](pg::Connection& c) {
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
        c.run("SELECT zorvanta.lock_documents($1)", {text(joinPaths(touched.begin(), touched.end()))});
        for (const auto& r : reads) {
            const Version current =
                c.run("SELECT zorvanta.document_version($1, $2)", {text(r.path.collection), text(r.path.id)}).integer(0, 0);
            if (current != r.version) throw Error(code::kAborted, "The document " + r.path.toString() + " changed after it was read");
        }
        const Timestamp now = nowUtc();
        for (const auto& w : writes) applyOne(c, w, now);
        // Only now the sequence row (finish_commit): it numbers the commit, stamps the
        // documents and the log with that number, and holds later commits back until this
        // one has landed, so that numbers become visible in order. The notice is delivered
        // to listening programs when the commit lands, not before.
        std::vector<std::string> paths;
        for (const auto& w : writes) paths.push_back(w.path.toString());
        return c.run("SELECT zorvanta.finish_commit($1)", {text(joinPaths(paths.begin(), paths.end()))}).integer(0, 0);
    }

    // "c/a//c/b": segments never hold '/' and are never empty, so "//" separates.
    template <class It>
    static std::string joinPaths(It begin, It end) {
        std::string out;
        for (auto it = begin; it != end; ++it) out += (out.empty() ? "" : "//") + *it;
        return out;
    }

    Version latestVersion() override {
        return withBound([&](pg::Connection& c) { return c.run("SELECT latest FROM zorvanta.change_bounds()").integer(0, 0); });
    }

    ChangeBatch changesSince(Version after) override {
        return withBound([&](pg::Connection& c) {
            // One snapshot for the sequence number and the log it counts.
            pg::Transaction tx(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            ChangeBatch batch;
            const auto meta = c.run("SELECT latest, pruned_through FROM zorvanta.change_bounds()");
            batch.latest = meta.integer(0, 0);
            batch.truncated = after < meta.integer(0, 1);
            if (!batch.truncated && batch.latest > after) {
                std::set<DocumentPath> seen;
                const auto rows = c.run("SELECT collection, id FROM zorvanta.changed_paths($1, $2)", {int8(after), int8(batch.latest)});
                for (int i = 0; i < rows.rows(); ++i) {
                    DocumentPath p{rows.text(i, 0), rows.text(i, 1)};
                    if (seen.insert(p).second) batch.changed.push_back(std::move(p));
                }
            }
            tx.commit();
            return batch;
        });
    }

    // A page at a time, in one snapshot: the listing holds a page, not the collection.
    void forEachDocument(const std::string& collection, const std::function<bool(const EncodedDocument&)>& visit) override {
        validateSegment(collection, "collection name");
        constexpr std::int64_t kPage = 500;
        withBound([&](pg::Connection& c) {
            pg::Transaction tx(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            std::string after;
            for (bool first = true, more = true; more; first = false) {
                const auto rows = c.run("SELECT id, data, version FROM zorvanta.documents_after($1, $2, $3)",
                                        {text(collection), first ? pg::nullText() : text(after), int8(kPage)});
                more = rows.rows() == kPage;
                for (int i = 0; i < rows.rows(); ++i) {
                    const DocumentPath path{collection, rows.text(i, 0)};
                    visit({path, rows.integer(i, 2), rows.bytes(i, 1)});
                }
                if (more) after = rows.text(rows.rows() - 1, 0);
            }
            tx.commit();
        });
    }

    // Sleeps until the LISTEN connection hears of a commit (or loses the server, or
    // comes back), and looks for itself only once in kNoticedPollInterval.
    std::unique_ptr<ChangeSignal> changeSignal() override { return std::make_unique<NoticedSignal>(*this); }

    std::shared_ptr<void> watchCommits(std::function<void()> notice) override {
        std::lock_guard lock(noticesMutex_);
        if (!notices_) notices_ = std::make_shared<CommitNotices>(uri_);
        return notices_->add(std::move(notice));
    }

    // ---- accounts ----

    void insertAccount(const AccountRecord& a) override {
        withBound([&](pg::Connection& c) {
            try {
                c.run("SELECT zorvanta.create_account($1, $2, $3, $4, $5)",
                      {text(a.uid), text(a.email), text(a.emailKey), text(a.passwordHash), int8(a.createdAt.micros)});
            } catch (const Error& e) {
                if (e.code() == pg::kAlreadyExists) throw Error("already-exists", "An account with this e-mail address exists already");
                throw;
            }
        });
    }

    std::optional<AccountRecord> findByEmailKey(const std::string& key) override {
        return findAccount("SELECT uid, email, email_key, password_hash, created_at FROM zorvanta.account_by_key($1)", key);
    }

    std::optional<AccountRecord> findByUid(const std::string& uid) override {
        return findAccount("SELECT uid, email, email_key, password_hash, created_at FROM zorvanta.account_by_uid($1)", uid);
    }

    void deleteAccount(const std::string& uid) override {
        withBound([&](pg::Connection& c) { c.run("SELECT zorvanta.delete_account($1)", {text(uid)}); });
    }

    // Sessions are kept under the server's own hash of the token (checksPasswords).
    void insertSession(const std::string& token, const std::string& uid, Timestamp at) override {
        withBound([&](pg::Connection& c) {
            c.run("SELECT zorvanta.insert_session($1, $2, $3)", {text(token), text(uid), int8(at.micros)});
        });
    }

    // Finding the session binds the store to it: this is how a restarted program resumes.
    std::optional<std::string> sessionUid(const std::string& token) override {
        return withBound([&](pg::Connection& c) -> std::optional<std::string> {
            const auto rows = c.run("SELECT zorvanta.bind_session($1)", {text(token)});
            if (rows.isNull(0, 0)) return std::nullopt;
            boundTo(c, token);
            return rows.text(0, 0);
        });
    }

    void deleteSession(const std::string& token) override {
        {
            std::lock_guard lock(bindingMutex_);
            if (token_ == token) {
                token_.clear();
                ++generation_;
            }
        }
        withBound([&](pg::Connection& c) {
            c.run("SELECT zorvanta.end_session($1)", {text(token)});
            c.setBinding(0);  // unbound now: bound again before its next use if somebody is signed in
        });
    }

    void recordFailedSignIn(const std::string& key, Timestamp at) override {
        withBound([&](pg::Connection& c) { c.run("SELECT zorvanta.record_failed_sign_in($1, $2)", {text(key), int8(at.micros)}); });
    }

    int countFailedSignIns(const std::string& key, Timestamp since) override {
        return withBound([&](pg::Connection& c) {
            return static_cast<int>(c.run("SELECT zorvanta.count_failed_sign_ins($1, $2)", {text(key), int8(since.micros)}).integer(0, 0));
        });
    }

    void clearFailedSignIns(const std::string& key) override {
        withBound([&](pg::Connection& c) { c.run("SELECT zorvanta.clear_failed_sign_ins($1)", {text(key)}); });
    }

    [[nodiscard]] bool checksPasswords() const override { return true; }

    std::optional<std::string> passwordSettings(const std::string& key, const std::string& olderKey) override {
        return withBound([&](pg::Connection& c) -> std::optional<std::string> {
            const auto rows = c.run("SELECT zorvanta.password_settings($1, $2)", {text(key), text(olderKey)});
            if (rows.isNull(0, 0)) return std::nullopt;
            return rows.text(0, 0);
        });
    }

    CheckedSignIn signInWithProof(const std::string& key, const std::string& olderKey, const std::string& proof, const std::string* token,
                                  std::int64_t windowMicros, int limit) override {
        return withBound([&](pg::Connection& c) {
            const auto rows =
                c.run("SELECT outcome, account_uid, account_email FROM zorvanta.sign_in($1, $2, $3, $4, $5, $6)",
                      {text(key), text(olderKey), text(proof), token ? text(*token) : pg::nullText(), int8(windowMicros), int8(limit)});
            CheckedSignIn result{rows.text(0, 0), {}, {}};
            if (result.outcome == "ok") {
                result.uid = rows.text(0, 1);
                result.email = rows.text(0, 2);
                if (token) boundTo(c, *token);
            }
            return result;
        });
    }

    [[nodiscard]] const std::string& location() const { return location_; }

private:
    void bind(pg::Connection& c) {
        std::string token;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(bindingMutex_);
            token = token_;
            generation = generation_;
        }
        if (c.binding() == generation) return;
        // A new connection is bound to nobody already.
        if (!token.empty() || c.binding() != 0) c.run("SELECT zorvanta.bind_session($1)", {token.empty() ? pg::nullText() : text(token)});
        c.setBinding(generation);
    }

    // `c` has just been bound to `token` on the server; the other connections follow.
    void boundTo(pg::Connection& c, const std::string& token) {
        std::lock_guard lock(bindingMutex_);
        token_ = token;
        c.setBinding(++generation_);
    }

    // Makes the tables and functions when they are missing or older (the owner role can;
    // the programs' role finds them made). A store of a newer version is refused.
    void initialise(pg::Connection& c) {
        const auto version = [&]() -> std::optional<std::int64_t> {
            const auto rows = c.run(
                "SELECT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                "WHERE n.nspname = 'zorvanta' AND p.proname = 'schema_version'), "
                "EXISTS (SELECT 1 FROM pg_class r JOIN pg_namespace n ON n.oid = r.relnamespace WHERE n.nspname = 'zorvanta' AND r.relname "
                "= 'meta')");
            if (rows.integer(0, 0)) {
                const auto v = c.run("SELECT zorvanta.schema_version()");
                if (v.isNull(0, 0))
                    throw Error(code::kDataLoss, "The database " + location_ + " holds a schema \"zorvanta\" that is not a Zorvanta store");
                return v.integer(0, 0);
            }
            if (!rows.integer(0, 1)) return std::nullopt;
            const auto v = c.run("SELECT value FROM zorvanta.meta WHERE key = 'schema_version'");
            if (!v.rows())
                throw Error(code::kDataLoss, "The database " + location_ + " holds a schema \"zorvanta\" that is not a Zorvanta store");
            return v.integer(0, 0);
        };
        if (const auto v = version(); v && *v == pg::kStoreSchemaVersion) return;  // the programs' way in
        pg::Transaction tx(c);
        c.run("SELECT pg_advisory_xact_lock($1)", {int8(kSchemaLock)});
        const auto v = version();
        if (v && *v > pg::kStoreSchemaVersion)
            throw Error(code::kFailedPrecondition, "The store " + location_ + " was made by a newer version of Zorvanta");
        // Only the owner role may bring a store up to date; the programs' role is told who can.
        if (v && *v < pg::kStoreSchemaVersion &&
            !c.run("SELECT pg_has_role(current_user, n.nspowner, 'MEMBER') FROM pg_namespace n WHERE n.nspname = 'zorvanta'").integer(0, 0))
            throw Error(code::kFailedPrecondition, "The store " + location_ +
                                                       " was made by an older version of Zorvanta: open it once with the maintenance "
                                                       "console as the store's owner role to bring it up to date");
        if (!v || *v < pg::kStoreSchemaVersion) {
            c.exec("SET LOCAL client_min_messages = warning");  // not a NOTICE for every table that is there already
            for (const char* script : {pg::kStoreTables, pg::kStoreFunctions}) {
                PGresult* r = PQexec(c.handle(), script);
                const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
                std::string detail = ok ? "" : PQresultErrorMessage(r);
                PQclear(r);
                if (!ok) throw Error(code::kFailedPrecondition, "The store " + location_ + " could not be set up (" + detail + ")");
            }
        }
        tx.commit();
    }

    // The query's documents in its order, after the cursor when there is one. Rows are
    // read in pages, each after the last (key, id) of the one before, so a short answer
    // does not fetch the whole range. Rows in the query's order (its first ordering's
    // index, or ids without filters and orderings) stop once the limit is reached: at once
    // when that order is exact (one ordering, ties by id; or ids), else once the key moves
    // past the last one kept (ties are settled by the sort).
    std::vector<DocumentSnapshot> collect(const Query& q, const Cursor* after) {
        auto scan = planScan(q);
        const bool followsOrder = scan ? scan->followsFirstOrder : q.orderBy.empty();
        const bool exactOrder = scan ? scan->followsFirstOrder && q.orderBy.size() == 1 : q.orderBy.empty();
        const bool canStop = followsOrder && q.limit;
        const std::int64_t page = canStop ? std::max<std::int64_t>(64, 2 * static_cast<std::int64_t>(*q.limit)) : -1;
        std::string afterKey, afterId;
        bool first = true;
        if (after && scan && scan->followsFirstOrder) {
            // Start at the cursor's key; with one ordering (ties by id) and a whole key,
            // right after the cursor's own row, so that a run of ties is not read again.
            const std::string key = sortKey(after->values.front());
            if (scan->descending)
                scan->upper = std::min(scan->upper, justAbove(key));
            else
                scan->lower = std::max(scan->lower, key);
            if (exactOrder && key.size() < kIndexKeyLimit) {
                afterKey = key;
                afterId = after->id;
                first = false;
            }
        } else if (after && !scan) {
            afterId = after->id;
            first = false;
        }
        std::vector<DocumentSnapshot> found;
        withBound([&](pg::Connection& c) {
            found.clear();
            std::string lastKeptKey, fromKey = afterKey, fromId = afterId;
            for (bool firstPage = first, more = true; more; firstPage = false) {
                const auto rows = scan ? c.run("SELECT id, data, version, key FROM zorvanta.scan_index($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                                               {text(q.collection), text(scan->field), bytea(scan->lower), bytea(scan->upper), int8(page),
                                                bytea(fromKey), text(fromId), pg::boolean(firstPage), pg::boolean(scan->descending)})
                                       : c.run("SELECT id, data, version, ''::bytea FROM zorvanta.documents_after($1, $2, $3)",
                                               {text(q.collection), firstPage ? pg::nullText() : text(fromId), int8(page)});
                more = page > 0 && rows.rows() == page;
                for (int i = 0; i < rows.rows(); ++i) {
                    const auto key = rows.bytes(i, 3);
                    if (canStop && found.size() >= *q.limit) {
                        // A cut key may hide values that sort differently: read its ties.
                        if ((exactOrder && lastKeptKey.size() < kIndexKeyLimit) || key != lastKeptKey) {
                            more = false;
                            break;
                        }
                    }
                    const std::string id = rows.text(i, 0);
                    DocumentSnapshot d{{q.collection, id}, true, decodeDocument({q.collection, id}, rows.bytes(i, 1)), rows.integer(i, 2)};
                    if (matchesFilters(q, d.data) && hasOrderKeys(q, d.data) && (!after || comesAfter(q, d.data, id, *after))) {
                        found.push_back(std::move(d));
                        lastKeptKey = key;
                    }
                }
                if (more) {
                    fromKey = rows.bytes(rows.rows() - 1, 3);
                    fromId = rows.text(rows.rows() - 1, 0);
                }
            }
        });
        orderAndLimit(q, found);
        return found;
    }

    DocumentSnapshot readDocument(pg::Connection& c, const DocumentPath& path) {
        const auto rows = c.run("SELECT data, version FROM zorvanta.read_document($1, $2)", {text(path.collection), text(path.id)});
        DocumentSnapshot s{path, false, {}, 0};
        if (rows.rows()) {
            s.exists = true;
            s.data = decodeDocument(path, rows.bytes(0, 0));
            s.version = rows.integer(0, 1);
        }
        return s;
    }

    // Writes the document and its index rows; its version is stamped with the commit's
    // number afterwards.
    void applyOne(pg::Connection& c, const Write& w, Timestamp now) {
        if (w.kind == Write::Kind::Update) {
            applyUpdate(c, w, now);
            return;
        }
        std::optional<Map> old;
        try {
            DocumentSnapshot before = readDocument(c, w.path);
            if (before.exists) old = std::move(before.data);
        } catch (const Error& e) {
            // A damaged document can still be deleted; nothing else may build on it.
            if (e.code() != code::kDataLoss || w.kind != Write::Kind::Delete) throw;
        }
        const std::optional<Map> after = applyWrite(old, w, now);
        std::vector<std::string> fields, keys;
        if (after)
            for (const auto& [field, value] : *after) {
                fields.push_back(field);
                keys.push_back(sortKey(value));
            }
        c.run("SELECT zorvanta.write_document($1, $2, $3, $4, $5)",
              {text(w.path.collection), text(w.path.id), after ? bytea(encodeMap(*after)) : pg::nullBytea(), pg::textArray(fields),
               pg::byteaArray(keys)});
    }

    // An update works on the stored bytes, as the embedded store's does: the fields it
    // does not name are neither decoded nor encoded again, and an array union steps
    // through the stored list. Every field's index row is written anew (the server
    // function replaces them all), its key made from the stored form.
    void applyUpdate(pg::Connection& c, const Write& w, Timestamp now) {
        const auto rows = c.run("SELECT data, version FROM zorvanta.read_document($1, $2)", {text(w.path.collection), text(w.path.id)});
        if (!rows.rows()) throw Error(code::kNotFound, "No document to update: " + w.path.toString());
        const EncodedUpdate update = applyUpdateEncoded(rows.bytes(0, 0), w, now);
        std::vector<std::string> fields, keys;
        for (const auto& f : splitFields(update.document)) {
            fields.emplace_back(f.key);
            keys.push_back(encodedSortKey(f.value));
        }
        c.run("SELECT zorvanta.write_document($1, $2, $3, $4, $5)",
              {text(w.path.collection), text(w.path.id), bytea(update.document), pg::textArray(fields), pg::byteaArray(keys)});
    }

    std::optional<AccountRecord> findAccount(const char* sql, const std::string& arg) {
        return withBound([&](pg::Connection& c) -> std::optional<AccountRecord> {
            const auto rows = c.run(sql, {text(arg)});
            if (!rows.rows()) return std::nullopt;
            return AccountRecord{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.text(0, 3), Timestamp{rows.integer(0, 4)}};
        });
    }

    std::string uri_;
    std::string location_;
    pg::Pool pool_;
    std::mutex noticesMutex_;
    std::shared_ptr<CommitNotices> notices_;  // started by the first watcher; tokens hold it weakly
    std::mutex bindingMutex_;
    std::string token_;             // the signed-in session's token; empty: nobody
    std::uint64_t generation_ = 0;  // raised at every sign-in and sign-out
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
