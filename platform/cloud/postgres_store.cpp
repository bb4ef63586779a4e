// The server store: the same documents, index and change log as the embedded store,
// kept in PostgreSQL tables of the schema "zorvanta" so that many programs on many
// machines share one store. Values are stored in the store's own binary encoding and
// every top-level field is indexed by its order-preserving key (bytea, compared byte
// by byte), so filters and orderings mean exactly what they mean in the embedded store.
//
// A commit is one call of the server's (commit_documents) with everything it writes
// made here already: the stored form each write builds on comes from this store's
// recent reads and commits, and when that is no longer what the server holds, the
// server answers with what it holds and the commit is made again. Commits of different
// documents wait for nothing of each other's: each takes its number from a sequence,
// and a reader of the change log is told the newest number up to which every commit has
// landed, so a listener that has seen commit N has seen every commit before it.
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

#include "auth_service.h"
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

    // On the server, so that only the named fields leave it (of another player's record a
    // player may read only some).
    DocumentSnapshot getFields(const DocumentPath& path, const std::vector<std::string>& fields) override {
        validateSegment(path.collection, "collection name");
        validateSegment(path.id, "document id");
        return withBound([&](pg::Connection& c) {
            return snapshotOf(path,
                              c.run("SELECT data, version FROM zorvanta.read_fields($1, $2, $3)",
                                    {text(path.collection), text(path.id), pg::textArray(fields)}),
                              false);
        });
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
        const Timestamp now = nowUtc();
        std::map<DocumentPath, Stored> fromServer;  // what the server answered it holds
        return withBound([&](pg::Connection& c) {
            for (int round = 0;; ++round) {
                CommitCall call(reads);
                std::map<DocumentPath, std::optional<std::string>> madeHere;  // by an earlier write of this commit
                for (const auto& w : writes) {
                    std::optional<std::string> after;
                    std::vector<std::string> fields, keys;
                    std::int64_t base = -1;
                    if (w.kind != Write::Kind::Delete) {
                        // What the write builds on: this commit's own earlier write, else the stored form.
                        std::optional<std::string> before;
                        if (const auto earlier = madeHere.find(w.path); earlier != madeHere.end()) {
                            before = earlier->second;
                        } else {
                            const Stored stored = storedForm(c, w, fromServer);
                            base = stored.version;
                            before = stored.bytes;
                        }
                        after = made(w, before, now, fields, keys);
                    }
                    madeHere[w.path] = after;
                    call.add(w.path, base, std::move(after), fields, keys);
                }
                const auto rows = c.runFollowedBy(
                    "SELECT seq, stale_collection, stale_id, stale_data, stale_version FROM "
                    "zorvanta.commit_documents($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
                    call.params(), kDurable);
                if (rows.rows() == 1 && !rows.isNull(0, 0)) {
                    const Version seq = rows.integer(0, 0);
                    for (const auto& [path, data] : madeHere) remember(path, seq, data);
                    return seq;
                }
                // Built on forms the server no longer holds: again, from what it holds now.
                for (int i = 0; i < rows.rows(); ++i) {
                    const DocumentPath path{rows.text(i, 1), rows.text(i, 2)};
                    Stored& s = fromServer[path];
                    s.version = rows.integer(i, 4);
                    s.bytes = rows.isNull(i, 3) ? std::nullopt : std::optional<std::string>(rows.text(i, 3));
                    forget(path);
                }
                if (round >= 100) throw Error(code::kAborted, "The documents of a commit kept changing while it was made");
            }
        });
    }

    // A transaction's worth of commits (transaction.h) waits for the disk here, not inside
    // the commit: the commit itself lands without waiting for its WAL flush, so the locks of
    // its documents are held for the work alone. This second statement, sent with the commit
    // in one round trip, writes to the WAL and commits with the session's own
    // synchronous_commit: its flush (and a synchronous standby's confirmation) covers every
    // record before it, the commit just made included, and the flushes of many programs'
    // commits are shared. A later commit that read what this one wrote is behind it in the
    // WAL, so a crash before the flush loses both, never the earlier one alone.
    static constexpr const char* kDurable = "SELECT pg_logical_emit_message(true, 'zorvanta', '')";

    // A document's stored form and the version it has (0 and none: absent).
    struct Stored {
        Version version = 0;
        std::optional<std::string> bytes;
    };

    // The arguments of one commit_documents call.
    class CommitCall {
    public:
        explicit CommitCall(const std::vector<ReadVersion>& reads) {
            for (const auto& r : reads) {
                readCollections_.push_back(r.path.collection);
                readIds_.push_back(r.path.id);
                readVersions_.push_back(r.version);
            }
        }
        void add(const DocumentPath& path, std::int64_t base, std::optional<std::string> data, const std::vector<std::string>& fields,
                 const std::vector<std::string>& keys) {
            collections_.push_back(path.collection);
            ids_.push_back(path.id);
            bases_.push_back(base);
            data_.push_back(std::move(data));
            counts_.push_back(static_cast<std::int64_t>(fields.size()));
            fields_.insert(fields_.end(), fields.begin(), fields.end());
            keys_.insert(keys_.end(), keys.begin(), keys.end());
        }
        [[nodiscard]] std::vector<pg::Param> params() const {
            return {pg::textArray(readCollections_),
                    pg::textArray(readIds_),
                    pg::int8Array(readVersions_),
                    pg::textArray(collections_),
                    pg::textArray(ids_),
                    pg::int8Array(bases_),
                    pg::byteaArray(data_),
                    pg::int8Array(counts_),
                    pg::textArray(fields_),
                    pg::byteaArray(keys_)};
        }

    private:
        std::vector<std::string> readCollections_, readIds_, collections_, ids_, fields_, keys_;
        std::vector<std::int64_t> readVersions_, bases_, counts_;
        std::vector<std::optional<std::string>> data_;
    };

    // The stored form a set or an update of `w.path` builds on: what the server answered,
    // else a recent read or commit of this store's, else (for an update) read now; a set
    // of a document never seen takes it to be absent, which the server checks.
    Stored storedForm(pg::Connection& c, const Write& w, const std::map<DocumentPath, Stored>& fromServer) {
        if (const auto it = fromServer.find(w.path); it != fromServer.end()) return it->second;
        if (auto known = recall(w.path)) return *known;
        if (w.kind == Write::Kind::Set) return {};
        const auto rows = c.run("SELECT data, version FROM zorvanta.read_document($1, $2)", {text(w.path.collection), text(w.path.id)});
        if (!rows.rows()) return {};
        return {rows.integer(0, 1), rows.text(0, 0)};
    }

    // The new stored form of a set or an update built on `before`, and its index rows.
    static std::string made(const Write& w, const std::optional<std::string>& before, Timestamp now, std::vector<std::string>& fields,
                            std::vector<std::string>& keys) {
        if (w.kind == Write::Kind::Update) {
            // Worked on the stored bytes, as the embedded store's update is: the fields it
            // does not name are neither decoded nor encoded again, and an array union steps
            // through the stored list. Every field's index row is sent anew (the server
            // replaces them all), its key made from the stored form.
            if (!before) throw Error(code::kNotFound, "No document to update: " + w.path.toString());
            EncodedUpdate update = applyUpdateEncoded(*before, w, now);
            for (const auto& f : splitFields(update.document)) {
                fields.emplace_back(f.key);
                keys.push_back(encodedSortKey(f.value));
            }
            return std::move(update.document);
        }
        // A damaged document can still be deleted; nothing else may replace it.
        if (before) decodeDocument(w.path, *before);
        const std::optional<Map> after = applyWrite(std::nullopt, w, now);
        for (const auto& [field, value] : *after) {
            fields.push_back(field);
            keys.push_back(sortKey(value));
        }
        return encodeMap(*after);
    }

    // The stored forms this store read or wrote last (a version names one stored form for
    // good), kept so that a commit needs no read of its own.
    void remember(const DocumentPath& path, Version version, const std::optional<std::string>& bytes) {
        std::lock_guard lock(cacheMutex_);
        if (!bytes || bytes->size() > kCachedDocumentLimit) {
            cache_.erase(path);
            return;
        }
        if (cache_.size() >= kCachedDocuments && !cache_.count(path)) cache_.erase(cache_.begin());
        cache_[path] = {version, bytes};
    }
    void forget(const DocumentPath& path) {
        std::lock_guard lock(cacheMutex_);
        cache_.erase(path);
    }
    std::optional<Stored> recall(const DocumentPath& path) {
        std::lock_guard lock(cacheMutex_);
        const auto it = cache_.find(path);
        if (it == cache_.end()) return std::nullopt;
        return it->second;
    }
    static constexpr std::size_t kCachedDocuments = 256;
    static constexpr std::size_t kCachedDocumentLimit = 1 << 20;

    Version latestVersion() override {
        return withBound([&](pg::Connection& c) { return c.run("SELECT zorvanta.latest_change()").integer(0, 0); });
    }

    // One call: when nothing is new (also after a notice that some client sent to the
    // channel itself), it looks at the commit sequence and no more.
    ChangeBatch changesSince(Version after) override {
        return withBound([&](pg::Connection& c) {
            const auto rows = c.run("SELECT latest, pruned_through, collection, id FROM zorvanta.changes_after($1)", {int8(after)});
            ChangeBatch batch;
            batch.latest = rows.integer(0, 0);
            batch.truncated = after < rows.integer(0, 1);
            std::set<DocumentPath> seen;
            for (int i = 1; i < rows.rows(); ++i) {
                DocumentPath p{rows.text(i, 2), rows.text(i, 3)};
                if (seen.insert(p).second) batch.changed.push_back(std::move(p));
            }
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

    std::optional<std::string> passwordSettings(const std::string& email) override {
        return withBound([&](pg::Connection& c) -> std::optional<std::string> {
            const auto rows = c.run("SELECT zorvanta.password_settings($1)", {text(email)});
            if (rows.isNull(0, 0)) return std::nullopt;
            return rows.text(0, 0);
        });
    }

    CheckedSignIn signInWithProof(const std::string& email, const std::string& proof, const std::string* token, std::int64_t windowMicros,
                                  int limit) override {
        return withBound([&](pg::Connection& c) {
            const auto rows = c.run("SELECT outcome, account_uid, account_email FROM zorvanta.sign_in($1, $2, $3, $4, $5)",
                                    {text(email), text(proof), token ? text(*token) : pg::nullText(), int8(windowMicros), int8(limit)});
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
            // The server keys addresses as this program does, from this program's tables.
            std::vector<std::string> from, to;
            for (auto& [c1, c2] : caseFoldings()) {
                from.push_back(std::move(c1));
                to.push_back(std::move(c2));
            }
            c.run(pg::kFillCaseFolds, {pg::textArray(from), pg::textArray(to)});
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
        // The first page is what the limit needs; each further one twice the one before.
        const std::int64_t firstPageSize = canStop ? std::max<std::int64_t>(1, static_cast<std::int64_t>(*q.limit)) : -1;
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
            std::int64_t page = firstPageSize;
            for (bool firstPage = first, more = true; more; firstPage = false, page = std::min<std::int64_t>(page * 2, 4096)) {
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
                // In an exact order the limit, once reached, is the answer.
                if (canStop && exactOrder && found.size() >= *q.limit && lastKeptKey.size() < kIndexKeyLimit) more = false;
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
        return snapshotOf(path, c.run("SELECT data, version FROM zorvanta.read_document($1, $2)", {text(path.collection), text(path.id)}));
    }

    // A document read as (data, version): no row, no document. A whole document is
    // remembered as the copy its next write builds on; some of its fields never are.
    DocumentSnapshot snapshotOf(const DocumentPath& path, const pg::Result& rows, bool whole = true) {
        DocumentSnapshot s{path, false, {}, 0};
        if (rows.rows()) {
            s.exists = true;
            s.version = rows.integer(0, 1);
            try {
                s.data = decodeDocument(path, rows.bytes(0, 0));
            } catch (const Error&) {
                if (whole) forget(path);  // what is stored now is damaged: no write builds on an older form
                throw;
            }
            if (whole) remember(path, s.version, rows.text(0, 0));
        }
        return s;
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
    std::mutex cacheMutex_;
    std::map<DocumentPath, Stored> cache_;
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
