// The embedded store: one SQLite file in WAL mode, shared by every thread and every
// process that opens it. Documents are kept in the store's own value encoding;
// every top-level field is indexed by an order-preserving key so that filtered and
// ordered queries read only the rows they need.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "codec_reader.h"
#include "document_parts.h"
#include "encoded_fields.h"
#include "error.h"
#include "file_change_signal.h"
#include "ids.h"
#include "index_scan.h"
#include "query_match.h"
#include "sort_key.h"
#include "sqlite_log.h"
#include "store_backend.h"
#include "value_codec.h"
#include "write_apply.h"

namespace cloud {
namespace {

// "ZRVT": marks a file as a Zorvanta store.
constexpr int kApplicationId = 0x5A525654;
// 2: long documents are kept in parts (document_parts.h); a store of version 1 gains the
// two tables when a writer opens it, and its documents are kept in parts as they are written.
constexpr int kSchemaVersion = 2;
// How many commits the change log keeps for listeners that poll it.
constexpr Version kChangeLogLength = 20000;
constexpr int kBusyTimeoutMs = 10000;

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO meta(key, value) VALUES ('sequence', 0), ('pruned_through', 0);
CREATE TABLE IF NOT EXISTS documents(
  collection TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL, version INTEGER NOT NULL,
  PRIMARY KEY (collection, id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS document_parts(part INTEGER PRIMARY KEY, data BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS document_part_lists(
  collection TEXT NOT NULL, id TEXT NOT NULL, parts BLOB NOT NULL,
  PRIMARY KEY (collection, id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS field_index(
  collection TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL, id TEXT NOT NULL,
  PRIMARY KEY (collection, field, key, id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS changes(seq INTEGER NOT NULL, collection TEXT NOT NULL, id TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS changes_by_seq ON changes(seq);
CREATE TABLE IF NOT EXISTS accounts(
  uid TEXT PRIMARY KEY, email TEXT NOT NULL, email_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL, created_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  created_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS failed_sign_ins(email_key TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS failed_sign_ins_by_key ON failed_sign_ins(email_key, at);
)sql";

Timestamp nowUtc() {
    using namespace std::chrono;
    return Timestamp{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

// Maps an SQLite result code to the store's error codes.
[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what, const std::string& location) {
    const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            throw Error(code::kDataLoss, "The store " + location + " is damaged or is not a Zorvanta store (" + detail + ")");
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_FULL:
            throw Error(code::kUnavailable, "The store " + location + " cannot be used: " + what + " (" + detail + ")");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw Error(code::kUnavailable, "The store " + location + " is busy: " + what + " (" + detail + ")");
        default:
            throw Error(code::kInternal, "Store failure while " + what + " (" + detail + ")");
    }
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql, const std::string& location) : db_(db), location_(&location) {
        if (int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr); rc != SQLITE_OK)
            fail(db, rc, "preparing a statement", location);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return *this;
    }
    Statement& bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // An empty view binds an empty blob, never NULL.
    Statement& bindBlob(int i, std::string_view blob) {
        sqlite3_bind_blob(stmt_, i, blob.empty() ? "" : blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(stmt_);
        fail(db_, rc, "running a statement", *location_);
    }
    // The raw result, for callers that expect a constraint failure as an answer.
    int stepCode() { return sqlite3_step(stmt_); }
    void run() {
        while (step()) {
        }
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) { return std::string(textView(col)); }
    // Valid until the next step or reset.
    std::string_view textView(int col) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string_view();
    }
    std::string_view blob(int col) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string_view();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    const std::string* location_;
};

// One SQLite connection with its prepared statements; used by one thread at a time.
class Connection {
public:
    Connection(const std::string& path, bool create, StoreAccess access) : location_(path) {
        // A reader opens the file read-only: closing it then never checkpoints the log into
        // the store nor deletes the log, so a log that is damaged (and that SQLite reads only
        // up to the damage) stays as it is for whoever mends it. The price is that a reader
        // may leave the empty files SQLite keeps beside the store. A writer falls back to
        // read-only by itself when the file may not be written.
        const int flags = (access == StoreAccess::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (create ? SQLITE_OPEN_CREATE : 0) |
                          SQLITE_OPEN_NOMUTEX;
        if (int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr); rc != SQLITE_OK) {
            const std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw Error(code::kUnavailable, "The store " + path + " cannot be opened (" + detail + ")");
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        try {
            exec("PRAGMA foreign_keys=ON");
            // Room for a long player record and its rewrite: with SQLite's 2 MB default, an
            // update of a record with thousands of history entries spills its pages to the
            // log before the commit and reads the old ones back from the file. A reader keeps
            // the default: a listing reads each page once, and the bigger cache costs it
            // an allocation for each of its pages.
            if (access == StoreAccess::ReadWrite) exec("PRAGMA cache_size=-8192");
            if (access == StoreAccess::Read) {
                exec("PRAGMA query_only=ON");
                sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            }
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    // Only for a file known to be a store: switching the journal mode rewrites the
    // file's header, which must not happen to another program's database.
    void useStoreJournal() {
        exec("PRAGMA journal_mode=WAL");
        // FULL: a commit that has returned survives a power loss, not only a crash.
        exec("PRAGMA synchronous=FULL");
    }
    ~Connection() {
        statements_.clear();
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const char* sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) fail(db_, rc, std::string("running ") + sql, location_);
    }
    std::int64_t pragma(const char* sql) {
        Statement s(db_, sql, location_);
        return s.step() ? s.integer(0) : 0;
    }
    Statement& statement(const char* sql) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<Statement>(db_, sql, location_)).first;
        return it->second->reset();
    }
    // A statement left stepping (an exception between step and reset) would hold its
    // read transaction open: later commits on the connection fail as busy and reads
    // see an old snapshot. The pool calls this whenever a connection comes back.
    void resetStatements() {
        for (auto& [sql, st] : statements_) st->reset();
    }
    sqlite3* handle() { return db_; }
    const std::string& location() const { return location_; }

private:
    sqlite3* db_ = nullptr;
    std::string location_;
    std::map<const char*, std::unique_ptr<Statement>> statements_;
};

// A transaction on a connection: rolled back unless committed.
class SqlTransaction {
public:
    SqlTransaction(Connection& c, const char* begin) : c_(c) { c_.exec(begin); }
    ~SqlTransaction() {
        if (open_) sqlite3_exec(c_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        c_.exec("COMMIT");
        open_ = false;
    }

private:
    Connection& c_;
    bool open_ = true;
};

class ConnectionPool {
public:
    ConnectionPool(std::string path, StoreAccess access) : path_(std::move(path)), access_(access) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
        ~Lease() { pool_.giveBack(std::move(c_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return c_.get(); }
        Connection& operator*() { return *c_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> c_;
    };

    Lease acquire() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(c));
            }
        }
        return Lease(*this, open());
    }
    void seed(std::unique_ptr<Connection> c) { giveBack(std::move(c)); }

    // The one connection this process's write transactions take turns on, held while the
    // lease lasts. A writer that waits for another of this process is woken as soon as that
    // one is done, instead of by SQLite's busy handler, which sleeps 1, 2, 5, 10 ms and more
    // between its tries; and as no other connection of the process commits, the writer's
    // page cache (which any other connection's commit empties) keeps the long records it
    // rewrites. Writers of other processes are still waited for by the busy handler.
    class WriteLease {
    public:
        explicit WriteLease(ConnectionPool& pool) : pool_(pool), turn_(pool.writeMutex_) {
            if (!pool_.writer_) pool_.writer_ = pool_.open();
        }
        ~WriteLease() {
            pool_.writer_->resetStatements();
            // Still inside a transaction (a failed rollback): the next writer starts afresh.
            if (!sqlite3_get_autocommit(pool_.writer_->handle())) pool_.writer_.reset();
        }
        WriteLease(const WriteLease&) = delete;
        WriteLease& operator=(const WriteLease&) = delete;
        Connection* operator->() { return pool_.writer_.get(); }
        Connection& operator*() { return *pool_.writer_; }

    private:
        ConnectionPool& pool_;
        std::unique_lock<std::mutex> turn_;
    };
    WriteLease writer() { return WriteLease(*this); }

private:
    std::unique_ptr<Connection> open() {
        auto c = std::make_unique<Connection>(path_, false, access_);
        if (access_ == StoreAccess::ReadWrite) c->useStoreJournal();
        return c;
    }

    // Every way out of a lease ends here, so this is where statements are reset; a
    // connection still inside a transaction (a failed rollback) is closed, not reused.
    void giveBack(std::unique_ptr<Connection> c) {
        if (!c) return;
        c->resetStatements();
        if (!sqlite3_get_autocommit(c->handle())) return;
        std::lock_guard lock(mutex_);
        if (idle_.size() < 8) idle_.push_back(std::move(c));
    }

    std::string path_;
    StoreAccess access_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::mutex writeMutex_;
    std::unique_ptr<Connection> writer_;  // only while writeMutex_ is held
};

class SqliteDatabase final : public Database, public AccountStore {
public:
    SqliteDatabase(const std::string& path, StoreAccess access) : path_(path), pool_(path, access) {
        const bool writing = access == StoreAccess::ReadWrite;
        auto first = std::make_unique<Connection>(path, writing, access);
        const bool current = checkIsStore(*first, writing);
        if (writing) {
            first->useStoreJournal();
            // Only a new or an earlier version's store is written on opening: a command that
            // is then refused leaves a current one byte for byte as it was.
            if (!current) initialise(*first);
        }
        pool_.seed(std::move(first));
        if (!writing)
            if (const std::string damage = walDamage(path + "-wal"); !damage.empty())
                logDamage_ = "The log of the store, " + path + "-wal, is " + damage + " (they are left out of what is read)";
        // Every commit writes one byte to this file once it can be read, which wakes
        // the watchers of every process at once. Without it they poll. A reader makes
        // no file; like the store's own, it is the owner's alone.
        if (writing) changed_ = ::open(changedFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    }
    ~SqliteDatabase() override {
        if (changed_ >= 0) ::close(changed_);
    }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::unique_ptr<ChangeSignal> changeSignal() override {
        const std::filesystem::path p(path_);
        const std::string name = p.filename().string();
        const std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
        // The write-ahead log hints at commits of writers that do not touch the file.
        if (auto s = watchFolderFiles(folder, std::filesystem::path(changedFile()).filename().string(), {name, name + "-wal"})) return s;
        return Database::changeSignal();
    }

    // ---- documents ----

    DocumentSnapshot get(const DocumentPath& path) override {
        validateSegment(path.collection, "collection name");
        validateSegment(path.id, "document id");
        auto c = pool_.acquire();
        const StoredDocument d = readStoredAlone(*c, path);
        return {path, d.exists, d.exists ? decodeDocument(path, d.data) : Map{}, d.version};
    }

    DocumentSnapshot getFields(const DocumentPath& path, const std::vector<std::string>& fields) override {
        validateSegment(path.collection, "collection name");
        validateSegment(path.id, "document id");
        auto c = pool_.acquire();
        SqlTransaction tx(*c, "BEGIN");
        Statement& st = c->statement("SELECT data, version FROM documents WHERE collection = ?1 AND id = ?2");
        st.bind(1, path.collection).bind(2, path.id);
        const bool exists = st.step();
        const std::string data = exists ? std::string(st.blob(0)) : std::string();
        const Version version = exists ? st.integer(1) : 0;
        st.reset();
        if (!exists) return {path, false, Map{}, 0};
        try {
            return {path, true, data.empty() ? leadingFields(*c, path, fields) : decodeFields(data, fields), version};
        } catch (const Error& e) {
            throw Error(code::kDataLoss, "The document " + path.toString() + " is damaged: " + e.message());
        }
    }

    QueryResult query(const Query& q) override {
        validateQuery(q);
        return QueryResult{collect(q, nullptr)};
    }

    QueryResult queryAfter(const Query& q, const Cursor& after) override {
        validateQuery(q);
        validateCursor(q, after);
        return QueryResult{collect(q, &after)};
    }

    // Reads only the fields the filters and the sums need from each stored document.
    AggregateResult aggregate(const Query& q, const std::vector<std::string>& sumFields) override {
        validateQuery(q);
        if (q.limit) return Database::aggregate(q, sumFields);  // which documents count depends on the order
        std::vector<std::string> needed = sumFields;
        for (const auto& f : q.filters) needed.push_back(f.field);
        for (const auto& o : q.orderBy) needed.push_back(o.field);
        AggregateResult out;
        out.sums.resize(sumFields.size());
        auto c = pool_.acquire();
        SqlTransaction tx(*c, "BEGIN");
        scanCandidates(*c, q, nullptr, [&](const std::string&, std::string_view data, Version, std::string_view) {
            const Map fields = decodeFields(data, needed);
            if (matchesFilters(q, fields) && hasOrderKeys(q, fields)) addToAggregate(out, sumFields, fields);
            return true;
        });
        tx.commit();
        return out;
    }

    // Steps over every entry of the list but the last.
    LastEntryTally tallyLastEntries(const Query& q, const LastEntryRule& rule) override {
        validateQuery(q);
        if (q.limit) return Database::tallyLastEntries(q, rule);
        std::vector<std::string> needed;
        for (const auto& f : q.filters) needed.push_back(f.field);
        for (const auto& o : q.orderBy) needed.push_back(o.field);
        LastEntryTally out;
        LocalOffsets offsets;
        auto c = pool_.acquire();
        SqlTransaction tx(*c, "BEGIN");
        scanCandidates(*c, q, nullptr, [&](const std::string&, std::string_view data, Version, std::string_view) {
            if (!needed.empty()) {
                const Map fields = decodeFields(data, needed);
                if (!matchesFilters(q, fields) || !hasOrderKeys(q, fields)) return true;
            }
            const std::optional<Value> field = decodeFieldTail(data, rule.field);
            addToTally(out, rule, field ? &*field : nullptr, offsets);
            return true;
        });
        tx.commit();
        return out;
    }

    Version commit(const std::vector<Write>& writes, const std::vector<ReadVersion>& reads) override {
        for (const auto& w : writes) validateWrite(w);
        auto c = pool_.writer();
        SqlTransaction tx(*c, "BEGIN IMMEDIATE");
        for (const auto& r : reads) {
            const Version current = readVersion(*c, r.path);
            if (current != r.version) throw Error(code::kAborted, "The document " + r.path.toString() + " changed after it was read");
        }
        const Version seq = metaValue(*c, "sequence") + 1;
        const Timestamp now = nowUtc();
        for (const auto& w : writes) applyOne(*c, w, seq, now);
        setMeta(*c, "sequence", seq);
        if (seq % 1024 == 0) pruneChanges(*c, seq);
        tx.commit();
        tellWatchers();
        return seq;
    }

    Version latestVersion() override {
        auto c = pool_.acquire();
        return metaValue(*c, "sequence");
    }

    ChangeBatch changesSince(Version after) override {
        auto c = pool_.acquire();
        SqlTransaction tx(*c, "BEGIN");
        ChangeBatch batch;
        batch.latest = metaValue(*c, "sequence");
        batch.truncated = after < metaValue(*c, "pruned_through");
        if (!batch.truncated && batch.latest > after) {
            std::set<DocumentPath> seen;
            Statement& st = c->statement("SELECT collection, id FROM changes WHERE seq > ?1 AND seq <= ?2 ORDER BY seq");
            st.bind(1, after).bind(2, batch.latest);
            while (st.step()) {
                DocumentPath p{st.text(0), st.text(1)};
                if (seen.insert(p).second) batch.changed.push_back(std::move(p));
            }
            st.reset();
        }
        tx.commit();
        return batch;
    }

    void forEachDocument(const std::string& collection, const std::function<bool(const EncodedDocument&)>& visit) override {
        validateSegment(collection, "collection name");
        auto c = pool_.acquire();
        SqlTransaction tx(*c, "BEGIN");
        Statement& st = c->statement("SELECT id, data, version FROM documents WHERE collection = ?1 ORDER BY id");
        st.bind(1, collection);
        std::string gathered, lastId;
        DocumentPath path{collection, {}};
        std::int64_t fields = 0;
        bool allRead = true;
        for (bool first = true; st.step(); first = false) {
            lastId.swap(path.id);
            path.id.assign(st.textView(0));
            // Rows come in id order from the table's tree; out of order, the tree is damaged.
            if (!first && path.id <= lastId) throw damagedListing(collection, "its documents are out of order");
            const std::string_view data = rowData(*c, path, st.blob(1), gathered);
            if (visit({path, st.integer(2), data}))
                fields += static_cast<std::int64_t>(codec::Reader(data).varint());  // an encoded map begins with its count
            else
                allRead = false;
        }
        st.reset();
        // A damaged page of the table can end the scan early with no error from SQLite, so
        // the listing would look whole. Every field of every document has its index row:
        // fewer fields than rows means documents the scan did not reach.
        Statement& rows = c->statement("SELECT count(*) FROM field_index WHERE collection = ?1");
        rows.bind(1, collection);
        const std::int64_t indexed = rows.step() ? rows.integer(0) : 0;
        rows.reset();
        if (allRead && indexed != fields)
            throw damagedListing(collection, "its documents hold " + std::to_string(fields) + " fields, its field index " +
                                                 std::to_string(indexed) + " rows");
        tx.commit();
    }

    Error damagedListing(const std::string& collection, const std::string& why) const {
        return Error(code::kDataLoss,
                     "The store " + path_ + " is damaged: the listing of \"" + collection + "\" may lack documents (" + why + ")");
    }

    StoreCheck check() {
        StoreCheck out;
        auto c = pool_.acquire();
        SqlTransaction tx(*c, "BEGIN");
        if (!logDamage_.empty()) out.problems.push_back(logDamage_);
        // SQLite's own: every page, cell, index and constraint of the file.
        for (auto& problem : sqliteCheck(*c, "PRAGMA integrity_check(100)", 100)) out.problems.push_back("SQLite: " + problem);
        // A scan that meets a damaged page fails; what it found up to there is still told.
        auto scanning = [&](const char* what, auto&& scan) {
            try {
                scan();
                return true;
            } catch (const Error& e) {
                out.problems.push_back(std::string("The scan of ") + what + " stopped: " + e.message());
                return false;
            }
        };
        // Each document's index rows, by a hash of their fields and keys summed per document.
        struct IndexRows {
            std::uint64_t hash = 0;
            std::int64_t rows = 0;
        };
        std::unordered_map<std::string, IndexRows> indexed;
        const bool indexRead = scanning("the field index", [&] {
            Statement& st = c->statement("SELECT collection, id, field, key FROM field_index");
            while (st.step()) {
                IndexRows& entry = indexed[DocumentPath{st.text(0), st.text(1)}.toString()];
                entry.hash += indexRowHash(st.text(2), st.blob(3));
                ++entry.rows;
                ++out.indexRows;
            }
            st.reset();
        });
        const bool documentsRead = scanning("the documents", [&] {
            Statement& st = c->statement("SELECT collection, id, data FROM documents ORDER BY collection, id");
            std::string gathered;
            while (st.step()) {
                const DocumentPath path{st.text(0), st.text(1)};
                ++out.documents;
                std::string_view data = st.blob(2);
                if (data.empty()) {
                    const std::string problem = checkParts(*c, path, gathered, out.parts);
                    if (!problem.empty()) {
                        out.problems.push_back(path.toString() + ": " + problem);
                        indexed.erase(path.toString());
                        continue;
                    }
                    data = gathered;
                }
                IndexRows expected;
                try {
                    for (const auto& [field, value] : decodeDocument(path, data)) {
                        expected.hash += indexRowHash(field, sortKey(value));
                        ++expected.rows;
                    }
                } catch (const Error& e) {
                    out.problems.push_back(e.message());
                    indexed.erase(path.toString());
                    continue;
                }
                if (!indexRead) continue;
                const auto found = indexed.find(path.toString());
                const IndexRows actual = found == indexed.end() ? IndexRows{} : found->second;
                if (found != indexed.end()) indexed.erase(found);
                if (actual.rows != expected.rows || actual.hash != expected.hash)
                    out.problems.push_back(path.toString() + ": its index rows do not match its fields (" + std::to_string(actual.rows) +
                                           " rows for " + std::to_string(expected.rows) + " fields)");
            }
            st.reset();
        });
        std::vector<std::string> strays;
        if (indexRead && documentsRead)
            for (const auto& [path, rows] : indexed) strays.push_back(path);
        std::sort(strays.begin(), strays.end());
        for (const auto& path : strays) out.problems.push_back(path + ": index rows for a document that is not stored");
        scanning("the part lists", [&] {
            Statement& st = c->statement(
                "SELECT l.collection, l.id FROM document_part_lists l LEFT JOIN documents d ON d.collection = l.collection AND d.id = l.id "
                "WHERE d.id IS NULL OR length(d.data) > 0");
            while (st.step())
                out.problems.push_back(DocumentPath{st.text(0), st.text(1)}.toString() + ": a part list for a document not kept in parts");
            st.reset();
        });
        tx.commit();
        return out;
    }

    const std::string& logDamage() const { return logDamage_; }

    // ---- accounts ----

    void insertAccount(const AccountRecord& a) override {
        auto c = pool_.acquire();
        Statement& st = c->statement("INSERT INTO accounts(uid, email, email_key, password_hash, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
        st.bind(1, a.uid).bind(2, a.email).bind(3, a.emailKey).bind(4, a.passwordHash).bind(5, a.createdAt.micros);
        const int rc = st.stepCode();
        st.reset();
        if (rc == SQLITE_DONE) return;
        if ((rc & 0xff) == SQLITE_CONSTRAINT) throw Error("already-exists", "An account with this e-mail address exists already");
        fail(c->handle(), rc, "creating an account", path_);
    }

    std::optional<AccountRecord> findByEmailKey(const std::string& key) override {
        return findAccount("SELECT uid, email, email_key, password_hash, created_at FROM accounts WHERE email_key = ?1", key);
    }

    std::optional<AccountRecord> findByUid(const std::string& uid) override {
        return findAccount("SELECT uid, email, email_key, password_hash, created_at FROM accounts WHERE uid = ?1", uid);
    }

    void deleteAccount(const std::string& uid) override {
        auto c = pool_.acquire();
        c->statement("DELETE FROM accounts WHERE uid = ?1").bind(1, uid).run();
    }

    void insertSession(const std::string& tokenHash, const std::string& uid, Timestamp at) override {
        auto c = pool_.acquire();
        c->statement("INSERT INTO sessions(token_hash, uid, created_at) VALUES (?1, ?2, ?3)")
            .bind(1, tokenHash)
            .bind(2, uid)
            .bind(3, at.micros)
            .run();
    }

    std::optional<std::string> sessionUid(const std::string& tokenHash) override {
        auto c = pool_.acquire();
        Statement& st = c->statement("SELECT uid FROM sessions WHERE token_hash = ?1");
        st.bind(1, tokenHash);
        std::optional<std::string> uid;
        if (st.step()) uid = st.text(0);
        st.reset();
        return uid;
    }

    void deleteSession(const std::string& tokenHash) override {
        auto c = pool_.acquire();
        c->statement("DELETE FROM sessions WHERE token_hash = ?1").bind(1, tokenHash).run();
    }

    void recordFailedSignIn(const std::string& key, Timestamp at) override {
        auto c = pool_.acquire();
        insertFailedSignIn(*c, key, at);
    }

    int countFailedSignIns(const std::string& key, Timestamp since) override {
        auto c = pool_.acquire();
        return failedSignIns(*c, key, since);
    }

    // Programs sharing the file may not agree on the time: a failure stamped further from
    // this program's clock than the window, behind or ahead, is not this program's to count
    // (so a clock a day ahead neither locks an address for a day nor is locked by others).
    bool admitSignInAttempt(const std::string& key, Timestamp at, std::chrono::microseconds window, int limit) override {
        auto c = pool_.writer();
        // IMMEDIATE: the write lock is taken before the count, across processes too.
        SqlTransaction tx(*c, "BEGIN IMMEDIATE");
        Statement& st = c->statement("SELECT count(*) FROM failed_sign_ins WHERE email_key = ?1 AND at >= ?2 AND at <= ?3");
        st.bind(1, key).bind(2, at.micros - window.count()).bind(3, at.micros + window.count());
        const int failures = st.step() ? static_cast<int>(st.integer(0)) : 0;
        st.reset();
        if (failures >= limit) return false;
        insertFailedSignIn(*c, key, at);
        tx.commit();
        return true;
    }

    void clearFailedSignIns(const std::string& key) override {
        auto c = pool_.acquire();
        c->statement("DELETE FROM failed_sign_ins WHERE email_key = ?1").bind(1, key).run();
    }

    const std::string& path() const { return path_; }

private:
    // What one of SQLite's checks reports, at most `most` lines; none when it says "ok".
    std::vector<std::string> sqliteCheck(Connection& c, const char* pragma, int most) {
        Statement& st = c.statement(pragma);
        std::vector<std::string> problems;
        while (st.step() && static_cast<int>(problems.size()) < most) {
            std::string line = st.text(0);
            if (line == "ok") break;
            std::replace(line.begin(), line.end(), '\n', ' ');
            problems.push_back(std::move(line));
        }
        st.reset();
        return problems;
    }

    // One index row, as the check sums them: the field's name (its length first, so that
    // no two rows give the same bytes) and its key.
    static std::uint64_t indexRowHash(const std::string& field, std::string_view key) {
        std::string bytes = std::to_string(field.size()) + ':' + field;
        bytes.append(key);
        return parts::hashOf(bytes);
    }

    // Gathers a document kept in parts into `out` as the check reads it: its list there and
    // readable, each part there with its listed size and hash. Gives what is wrong, if anything.
    std::string checkParts(Connection& c, const DocumentPath& path, std::string& out, std::int64_t& partsChecked) {
        out.clear();
        Statement& listed = c.statement("SELECT parts FROM document_part_lists WHERE collection = ?1 AND id = ?2");
        listed.bind(1, path.collection).bind(2, path.id);
        const bool found = listed.step();
        const std::string stored = found ? std::string(listed.blob(0)) : std::string();
        listed.reset();
        if (!found) return "its part list is missing";
        std::vector<parts::Part> list;
        try {
            list = parts::decodeList(stored);
        } catch (const Error& e) {
            return "its part list is damaged: " + e.message();
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            ++partsChecked;
            const std::size_t before = out.size();
            if (!appendPart(c, list[i], out))
                return "part " + std::to_string(i + 1) + " of " + std::to_string(list.size()) + " is missing or cut short";
            if (parts::hashOf(std::string_view(out).substr(before)) != list[i].hash)
                return "part " + std::to_string(i + 1) + " of " + std::to_string(list.size()) + " does not hold its listed bytes";
        }
        return {};
    }

    // Visits the rows that may match the query, in the order of its index scan (or by
    // id without one), from the cursor on when there is one; `visit(id, data,
    // version, index key)` returns false to stop.
    template <class Visit>
    void scanCandidates(Connection& c, const Query& q, const Cursor* after, Visit visit) {
        auto scan = planScan(q);
        if (!scan) {
            Statement& st = c.statement(after ? "SELECT id, data, version FROM documents WHERE collection = ?1 AND id > ?2 ORDER BY id"
                                              : "SELECT id, data, version FROM documents WHERE collection = ?1 ORDER BY id");
            st.bind(1, q.collection);
            if (after) st.bind(2, after->id);
            std::string gathered;
            while (st.step()) {
                const std::string id = st.text(0);
                if (!visit(id, rowData(c, {q.collection, id}, st.blob(1), gathered), st.integer(2), std::string_view())) break;
            }
            st.reset();
            return;
        }
        if (after && scan->followsFirstOrder) {
            // Start at the cursor's key: its ties are settled row by row.
            const std::string key = sortKey(after->values.front());
            if (scan->descending)
                scan->upper = std::min(scan->upper, justAbove(key));
            else
                scan->lower = std::max(scan->lower, key);
        }
        Statement& st = c.statement(
            scan->descending ? "SELECT f.id, d.data, d.version, f.key FROM field_index f JOIN documents d "
                               "ON d.collection = f.collection AND d.id = f.id "
                               "WHERE f.collection = ?1 AND f.field = ?2 AND f.key >= ?3 AND f.key < ?4 ORDER BY f.key DESC, f.id DESC"
                             : "SELECT f.id, d.data, d.version, f.key FROM field_index f JOIN documents d "
                               "ON d.collection = f.collection AND d.id = f.id "
                               "WHERE f.collection = ?1 AND f.field = ?2 AND f.key >= ?3 AND f.key < ?4 ORDER BY f.key, f.id");
        st.bind(1, q.collection).bind(2, scan->field).bindBlob(3, scan->lower).bindBlob(4, scan->upper);
        std::string gathered;
        while (st.step()) {
            const std::string id = st.text(0);
            if (!visit(id, rowData(c, {q.collection, id}, st.blob(1), gathered), st.integer(2), st.blob(3))) break;
        }
        st.reset();
    }

    // The query's documents in its order, after the cursor when there is one.
    std::vector<DocumentSnapshot> collect(const Query& q, const Cursor* after) {
        const auto scan = planScan(q);
        // Rows arrive in the query's exact order when it has one ordering that the scan
        // follows (ties by id in the same direction), or none and no scan (by id): then
        // the limit ends the scan at once. With more orderings the ties of the last
        // kept key are read too and the sort settles them.
        const bool exactOrder = scan ? scan->followsFirstOrder && q.orderBy.size() == 1 : q.orderBy.empty();
        const bool followsOrder = scan ? scan->followsFirstOrder : q.orderBy.empty();
        auto c = pool_.acquire();
        SqlTransaction tx(*c, "BEGIN");
        std::vector<DocumentSnapshot> found;
        std::string lastKeptKey;
        scanCandidates(*c, q, after, [&](const std::string& id, std::string_view data, Version version, std::string_view key) {
            if (followsOrder && q.limit && found.size() >= *q.limit) {
                // A truncated key may hide values that sort differently: read its ties.
                if (exactOrder && lastKeptKey.size() < kIndexKeyLimit) return false;
                if (key != lastKeptKey) return false;
            }
            DocumentSnapshot s{{q.collection, id}, true, decodeDocument({q.collection, id}, data), version};
            if (matchesFilters(q, s.data) && hasOrderKeys(q, s.data) && (!after || comesAfter(q, s.data, id, *after))) {
                found.push_back(std::move(s));
                lastKeptKey = std::string(key);
            }
            return true;
        });
        tx.commit();
        orderAndLimit(q, found);
        return found;
    }

    // Reads only: nothing may change before the file is known to be a store. An empty
    // file becomes one only when the store is opened for writing.
    // Whether it is a store of this version already (else it is a new or an earlier one).
    bool checkIsStore(Connection& c, bool writing) {
        const auto appId = c.pragma("PRAGMA application_id");
        const auto tables = c.pragma("SELECT count(*) FROM sqlite_master");
        if (appId != kApplicationId && !(writing && appId == 0 && tables == 0))
            throw Error(code::kDataLoss, "The file " + path_ + " is not a Zorvanta store; it was left as it is");
        const auto version = c.pragma("PRAGMA user_version");
        if (version > kSchemaVersion)
            throw Error(code::kFailedPrecondition, "The store " + path_ + " was made by a newer version of Zorvanta");
        return appId == kApplicationId && version == kSchemaVersion;
    }

    void initialise(Connection& c) {
        SqlTransaction tx(c, "BEGIN IMMEDIATE");
        c.exec(kSchema);
        c.exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
        c.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        tx.commit();
    }

    struct StoredDocument {
        bool exists = false;
        std::string data;  // the encoded form; empty (which no encoded form is) when damaged
        Version version = 0;
        bool parted = false;             // kept in parts (its data column is empty)
        std::vector<parts::Part> parts;  // where its bytes lie, as far as its list could be read
    };

    StoredDocument readStored(Connection& c, const DocumentPath& path) {
        Statement& st = c.statement("SELECT data, version FROM documents WHERE collection = ?1 AND id = ?2");
        st.bind(1, path.collection).bind(2, path.id);
        StoredDocument d;
        if (st.step()) d = {true, std::string(st.blob(0)), st.integer(1), false, {}};
        st.reset();
        d.parted = d.exists && d.data.empty();
        if (d.parted) d.parts = gatherParts(c, path, d.data);
        return d;
    }

    // readStored outside a transaction: the row, its list and its parts from one snapshot,
    // as another writer may replace the parts between two statements.
    StoredDocument readStoredAlone(Connection& c, const DocumentPath& path) {
        SqlTransaction tx(c, "BEGIN");
        StoredDocument d = readStored(c, path);
        tx.commit();
        return d;
    }

    // A document kept in parts has an empty data column: its bytes are its parts', in the
    // order of its list. Gives that list, with the bytes appended to `out`; a list or a part
    // that is missing or does not match leaves `out` empty, which reads as a damaged
    // document, and gives what of the list could be read, so that the parts can still go
    // when the document is written or deleted.
    std::vector<parts::Part> gatherParts(Connection& c, const DocumentPath& path, std::string& out) {
        out.clear();
        const std::vector<parts::Part> list = partList(c, path);
        std::size_t total = 0;
        for (const auto& part : list) total += part.size;
        out.reserve(total);
        for (const auto& part : list)
            if (!appendPart(c, part, out)) {
                out.clear();
                break;
            }
        return list;
    }

    // The list of a document kept in parts; empty when it is missing or damaged.
    std::vector<parts::Part> partList(Connection& c, const DocumentPath& path) {
        Statement& listed = c.statement("SELECT parts FROM document_part_lists WHERE collection = ?1 AND id = ?2");
        listed.bind(1, path.collection).bind(2, path.id);
        std::vector<parts::Part> list;
        try {
            if (listed.step()) list = parts::decodeList(listed.blob(0));
        } catch (const Error&) {
        }
        listed.reset();
        return list;
    }

    // Appends the part's bytes; false when it is missing or not of its listed size.
    bool appendPart(Connection& c, const parts::Part& part, std::string& out) {
        Statement& st = c.statement("SELECT data FROM document_parts WHERE part = ?1");
        st.bind(1, part.row);
        const bool found = st.step();
        const std::string_view bytes = found ? st.blob(0) : std::string_view();
        const bool whole = found && bytes.size() == part.size;
        if (whole) out.append(bytes);
        st.reset();
        return whole;
    }

    // The named fields of a document kept in parts, reading its parts from the first only
    // until they are all met: a few fields near the start of a long record (its balance)
    // cost a part, not the record. Inside the caller's read transaction.
    Map leadingFields(Connection& c, const DocumentPath& path, const std::vector<std::string>& fields) {
        const std::vector<parts::Part> list = partList(c, path);
        std::string bytes;
        std::size_t read = 0;
        // The first part, then all of them: most fields asked for lie near the start or past
        // the long lists.
        for (std::size_t wanted = 1;; wanted = list.size()) {
            for (; read < list.size() && read < wanted; ++read)
                if (!appendPart(c, list[read], bytes)) return decodeFields(std::string_view(), fields);  // damaged
            const bool whole = read == list.size();
            if (auto found = decodeLeadingFields(bytes, fields, whole)) return std::move(*found);
        }
    }

    // The encoded form of a row a scan met: as it stands, or gathered from its parts.
    std::string_view rowData(Connection& c, const DocumentPath& path, std::string_view data, std::string& gathered) {
        if (!data.empty()) return data;
        gatherParts(c, path, gathered);
        return gathered;
    }

    // Where `encoded` is cut, each end with the old part it is known to repeat, if any. The
    // old cuts are taken as they are where the bytes before them (at the start) or after them
    // (at the end) are the same in both forms; only the stretch between is cut anew, until a
    // new cut meets an old one. A change of the balance thus cuts one part again, not the record.
    struct PlannedPart {
        std::size_t end;
        std::optional<std::size_t> old;
    };
    static std::vector<PlannedPart> planParts(std::string_view encoded, const StoredDocument& before) {
        std::vector<PlannedPart> plan;
        const std::string_view was = before.data;
        std::vector<std::size_t> oldEnds;
        for (const auto& part : before.parts) oldEnds.push_back((oldEnds.empty() ? 0 : oldEnds.back()) + part.size);
        if (was.empty() || oldEnds.empty() || oldEnds.back() != was.size()) oldEnds.clear();
        const std::size_t shortest = std::min(encoded.size(), was.size());
        const std::size_t same =
            static_cast<std::size_t>(std::mismatch(encoded.begin(), encoded.begin() + shortest, was.begin()).first - encoded.begin());
        std::size_t sameEnd = 0;  // bytes the two forms end with alike, found a block at a time
        constexpr std::size_t kBlock = 4096;
        const std::size_t most = shortest - same;
        while (most - sameEnd >= kBlock &&
               std::memcmp(encoded.data() + encoded.size() - sameEnd - kBlock, was.data() + was.size() - sameEnd - kBlock, kBlock) == 0)
            sameEnd += kBlock;
        while (sameEnd < most && encoded[encoded.size() - 1 - sameEnd] == was[was.size() - 1 - sameEnd]) ++sameEnd;
        std::size_t start = 0, i = 0;
        for (; i < oldEnds.size() && oldEnds[i] <= same; ++i) {
            plan.push_back({oldEnds[i], i});
            start = oldEnds[i];
        }
        while (start < encoded.size()) {
            const std::size_t cut = parts::nextCut(encoded, start);
            plan.push_back({cut, std::nullopt});
            start = cut;
            if (cut >= encoded.size() - sameEnd && cut < encoded.size()) {
                const std::size_t oldCut = cut - encoded.size() + was.size();
                const auto at = std::lower_bound(oldEnds.begin(), oldEnds.end(), oldCut);
                if (at != oldEnds.end() && *at == oldCut) {
                    for (auto k = static_cast<std::size_t>(at - oldEnds.begin()) + 1; k < oldEnds.size(); ++k)
                        plan.push_back({oldEnds[k] + encoded.size() - was.size(), k});
                    break;
                }
            }
        }
        return plan;
    }

    // Stores `encoded` as the document's data at `seq`: a short one whole, a long one in
    // parts, keeping every part of `before` whose bytes come again and writing only the new
    // ones. The parts of `before` that are not kept are deleted.
    void writeData(Connection& c, const DocumentPath& path, std::string_view encoded, Version seq, const StoredDocument& before) {
        std::vector<parts::Part> list;
        std::vector<bool> kept(before.parts.size(), false);
        if (encoded.size() >= parts::kPartedFrom) {
            // The old parts by hash, and where their bytes lie in the old form (which is
            // empty when the old document is damaged: then none is kept).
            std::unordered_multimap<std::uint64_t, std::size_t> old;
            std::vector<std::size_t> offsets;
            std::size_t offset = 0;
            for (std::size_t i = 0; i < before.parts.size() && !before.data.empty(); ++i) {
                old.emplace(before.parts[i].hash, i);
                offsets.push_back(offset);
                offset += before.parts[i].size;
            }
            auto sameBytes = [&](std::size_t index, std::string_view bytes) {
                return index < offsets.size() && !kept[index] && before.parts[index].size == bytes.size() &&
                       std::string_view(before.data).substr(offsets[index], bytes.size()) == bytes;
            };
            std::size_t start = 0;
            for (const PlannedPart& planned : planParts(encoded, before)) {
                const std::string_view bytes = encoded.substr(start, planned.end - start);
                start = planned.end;
                parts::Part part;
                if (planned.old && sameBytes(*planned.old, bytes)) {
                    part = before.parts[*planned.old];
                    kept[*planned.old] = true;
                } else {
                    part = {0, static_cast<std::uint32_t>(bytes.size()), parts::hashOf(bytes)};
                    const auto [first, last] = old.equal_range(part.hash);
                    for (auto it = first; it != last && part.row == 0; ++it) {
                        if (!sameBytes(it->second, bytes)) continue;
                        kept[it->second] = true;
                        part.row = before.parts[it->second].row;
                    }
                }
                if (part.row == 0) {
                    c.statement("INSERT INTO document_parts(data) VALUES (?1)").bindBlob(1, bytes).run();
                    part.row = sqlite3_last_insert_rowid(c.handle());
                }
                list.push_back(part);
            }
        }
        for (std::size_t i = 0; i < before.parts.size(); ++i)
            if (!kept[i]) c.statement("DELETE FROM document_parts WHERE part = ?1").bind(1, before.parts[i].row).run();
        if (!list.empty())
            c.statement(
                 "INSERT INTO document_part_lists(collection, id, parts) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT(collection, id) DO UPDATE SET parts = excluded.parts")
                .bind(1, path.collection)
                .bind(2, path.id)
                .bindBlob(3, parts::encodeList(list))
                .run();
        else if (before.parted)
            dropPartList(c, path);
        c.statement(
             "INSERT INTO documents(collection, id, data, version) VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT(collection, id) DO UPDATE SET data = excluded.data, version = excluded.version")
            .bind(1, path.collection)
            .bind(2, path.id)
            .bindBlob(3, list.empty() ? encoded : std::string_view())
            .bind(4, seq)
            .run();
    }

    void dropPartList(Connection& c, const DocumentPath& path) {
        c.statement("DELETE FROM document_part_lists WHERE collection = ?1 AND id = ?2").bind(1, path.collection).bind(2, path.id).run();
    }

    Version readVersion(Connection& c, const DocumentPath& path) {
        Statement& st = c.statement("SELECT version FROM documents WHERE collection = ?1 AND id = ?2");
        st.bind(1, path.collection).bind(2, path.id);
        const Version v = st.step() ? st.integer(0) : 0;
        st.reset();
        return v;
    }

    std::int64_t metaValue(Connection& c, const std::string& key) {
        Statement& st = c.statement("SELECT value FROM meta WHERE key = ?1");
        st.bind(1, key);
        const auto v = st.step() ? st.integer(0) : 0;
        st.reset();
        return v;
    }

    void setMeta(Connection& c, const std::string& key, std::int64_t value) {
        c.statement("UPDATE meta SET value = ?2 WHERE key = ?1").bind(1, key).bind(2, value).run();
    }

    void applyOne(Connection& c, const Write& w, Version seq, Timestamp now) {
        const StoredDocument before = readStored(c, w.path);
        if (w.kind == Write::Kind::Update && before.exists) {
            applyUpdate(c, w, before, seq, now);
            return;
        }
        std::optional<Map> old;
        bool damaged = false;
        if (before.exists) {
            try {
                old = decodeDocument(w.path, before.data);
            } catch (const Error&) {
                // A damaged document can still be deleted; nothing else may build on it.
                if (w.kind != Write::Kind::Delete) throw;
                damaged = true;
            }
        }
        const std::optional<Map> after = applyWrite(old, w, now);

        if (damaged) {
            // Its fields are unknown: find its index entries by id (a scan of the collection's).
            c.statement("DELETE FROM field_index WHERE collection = ?1 AND id = ?2").bind(1, w.path.collection).bind(2, w.path.id).run();
        } else if (old) {
            for (const auto& [field, value] : *old) unindex(c, w.path, field, sortKey(value));
        }
        if (after) {
            for (const auto& [field, value] : *after) index(c, w.path, field, sortKey(value));
            writeData(c, w.path, encodeMap(*after), seq, before);
        } else {
            for (const auto& part : before.parts) c.statement("DELETE FROM document_parts WHERE part = ?1").bind(1, part.row).run();
            if (before.parted) dropPartList(c, w.path);
            c.statement("DELETE FROM documents WHERE collection = ?1 AND id = ?2").bind(1, w.path.collection).bind(2, w.path.id).run();
        }
        logChange(c, w.path, seq);
    }

    void index(Connection& c, const DocumentPath& path, const std::string& field, const std::string& key) {
        c.statement("INSERT OR IGNORE INTO field_index(collection, field, key, id) VALUES (?1, ?2, ?3, ?4)")
            .bind(1, path.collection)
            .bind(2, field)
            .bindBlob(3, key)
            .bind(4, path.id)
            .run();
    }
    void unindex(Connection& c, const DocumentPath& path, const std::string& field, const std::string& key) {
        c.statement("DELETE FROM field_index WHERE collection = ?1 AND field = ?2 AND key = ?3 AND id = ?4")
            .bind(1, path.collection)
            .bind(2, field)
            .bindBlob(3, key)
            .bind(4, path.id)
            .run();
    }
    void logChange(Connection& c, const DocumentPath& path, Version seq) {
        c.statement("INSERT INTO changes(seq, collection, id) VALUES (?1, ?2, ?3)")
            .bind(1, seq)
            .bind(2, path.collection)
            .bind(3, path.id)
            .run();
    }

    // An update of a stored document: only the fields it names are decoded where needed,
    // re-encoded and re-indexed; the others stay as stored, bytes and index rows alike.
    void applyUpdate(Connection& c, const Write& w, const StoredDocument& before, Version seq, Timestamp now) {
        const EncodedUpdate update = applyUpdateEncoded(before.data, w, now);
        for (const auto& f : update.fields) {
            if (f.before && *f.before == f.afterEncoded) continue;
            // A long list's key is made by its first elements, which an append leaves.
            const std::string key = encodedSortKey(f.afterEncoded);
            if (f.before) {
                const std::string old = encodedSortKey(*f.before);
                if (old == key) continue;
                unindex(c, w.path, f.key, old);
            }
            index(c, w.path, f.key, key);
        }
        writeData(c, w.path, update.document, seq, before);
        logChange(c, w.path, seq);
    }

    void pruneChanges(Connection& c, Version seq) {
        const Version keepAfter = seq - kChangeLogLength;
        if (keepAfter <= 0) return;
        c.statement("DELETE FROM changes WHERE seq <= ?1").bind(1, keepAfter).run();
        setMeta(c, "pruned_through", keepAfter);
    }

    void insertFailedSignIn(Connection& c, const std::string& key, Timestamp at) {
        c.statement("INSERT INTO failed_sign_ins(email_key, at) VALUES (?1, ?2)").bind(1, key).bind(2, at.micros).run();
        // Failures a day old by this clock no longer count; keep the table small. An
        // address's newest failures (in the order they were recorded, which no clock
        // decides) stay whatever their time: a clock far ahead cannot erase them.
        c.statement(
             "DELETE FROM failed_sign_ins WHERE at < ?1 AND rowid NOT IN (SELECT f.rowid FROM failed_sign_ins f "
             "WHERE f.email_key = failed_sign_ins.email_key ORDER BY f.rowid DESC LIMIT 16)")
            .bind(1, at.micros - std::int64_t{86400} * 1000000)
            .run();
    }

    int failedSignIns(Connection& c, const std::string& key, Timestamp since) {
        Statement& st = c.statement("SELECT count(*) FROM failed_sign_ins WHERE email_key = ?1 AND at >= ?2");
        st.bind(1, key).bind(2, since.micros);
        const int n = st.step() ? static_cast<int>(st.integer(0)) : 0;
        st.reset();
        return n;
    }

    std::optional<AccountRecord> findAccount(const char* sql, const std::string& arg) {
        auto c = pool_.acquire();
        Statement& st = c->statement(sql);
        st.bind(1, arg);
        std::optional<AccountRecord> a;
        if (st.step()) a = AccountRecord{st.text(0), st.text(1), st.text(2), st.text(3), Timestamp{st.integer(4)}};
        st.reset();
        return a;
    }

    std::string changedFile() const { return path_ + "-changed"; }
    void tellWatchers() {
        // A failed write only leaves the other processes' watchers to their hints.
        if (changed_ >= 0 && ::pwrite(changed_, "c", 1, 0) < 0) return;
    }

    std::string path_;
    ConnectionPool pool_;
    int changed_ = -1;
    std::string logDamage_;  // found on opening for reading
};

class SqliteBackend final : public StoreBackend {
public:
    SqliteBackend(const std::string& path, StoreAccess access) : db_(path, access) {}
    Database& database() override { return db_; }
    AccountStore& accounts() override { return db_; }
    std::string location() const override { return db_.path(); }
    std::string damageBehindReads() const override { return db_.logDamage(); }
    StoreCheck check() override { return db_.check(); }

private:
    SqliteDatabase db_;
};

}  // namespace

std::unique_ptr<StoreBackend> openSqliteStore(const std::string& path, StoreAccess access) {
    if (path.empty()) throw Error(code::kInvalidArgument, "No store location was given");
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw Error(code::kUnavailable, "The store location " + path + " is a folder, not a file");
    if (access == StoreAccess::ReadWrite) {
        // Made here, owner-only, rather than by SQLite with the umask's mode: the files
        // SQLite keeps beside it take their mode from it. A failure is SQLite's to report.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    return std::make_unique<SqliteBackend>(path, access);
}

DocumentPath addDocument(Database& db, const std::string& collection, Map data) {
    DocumentPath path{collection, randomAlphanumeric(kDocumentIdLength)};
    // Version 0 as the read: the commit fails rather than replace a document that got the same id.
    db.commit({Write::set(path, std::move(data))}, {ReadVersion{path, 0}});
    return path;
}

}  // namespace cloud
