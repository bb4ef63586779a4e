#include "pg_connection.h"

#include <bit>
#include <cstring>

#include "error.h"

namespace cloud::pg {
namespace {

constexpr Oid kText = 25, kBytea = 17, kInt8 = 20, kInt4 = 23, kBool = 16, kTextArray = 1009, kByteaArray = 1001, kInt8Array = 1016;

// What a server that is full has run out of, by SQLSTATE (class 53, insufficient resources).
const char* fullOf(const std::string& state) {
    if (state == "53100") return "its disk has no room left";
    if (state == "53200") return "it has no memory left";
    if (state == "53300") return "no connection is left for the role";
    return "it has run out of what it needs";
}

// The start of a message that says so: the operator has to make room, the location is right.
std::string serverFull(const std::string& location, const char* what) {
    return "The server of the store " + location + " " + kServerFullWords + " " + what;
}

// Maps a failed statement or connection to the store's codes. Anything that says
// the server cannot be used right now is "unavailable": the caller may try again.
[[noreturn]] void fail(PGconn* conn, const PGresult* r, const std::string& what, const std::string& location) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string detail = r ? PQresultErrorMessage(r) : "";
    if (detail.empty() && conn) detail = PQerrorMessage(conn);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    const std::string s = state ? state : "";
    if (s.rfind("53", 0) == 0) throw Error(code::kUnavailable, serverFull(location, fullOf(s)) + " while " + what + " (" + detail + ")");
    if (!conn || PQstatus(conn) != CONNECTION_OK || s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0)
        throw Error(code::kUnavailable, "The store " + location + " cannot be reached: " + what + " (" + detail + ")");
    if (s == "40001" || s == "40P01" || s == "55P03")
        throw Error(code::kAborted, "The store " + location + " gave up " + what + " because of a conflict (" + detail + ")");
    if (s == "23505") throw Error(kAlreadyExists, detail);
    if (s == "42501" || s.rfind("28", 0) == 0) throw Error(kPermissionDenied, "The store refused " + what + " (" + detail + ")");
    if (s == "57014") throw Error(code::kDeadlineExceeded, "The store took too long " + what + " (" + detail + ")");
    if (s.rfind("XX001", 0) == 0 || s.rfind("XX002", 0) == 0)
        throw Error(code::kDataLoss, "The store " + location + " is damaged (" + detail + ")");
    throw Error(code::kInternal, "Store failure while " + what + " (" + detail + ")");
}

// Why a server refused a connection for want of room, from its message (a connection
// has no SQLSTATE to read); null when it did not.
const char* fullAtConnection(const std::string& detail) {
    const auto says = [&](const char* words) { return detail.find(words) != std::string::npos; };
    if (says("too many connections for") || says("too many clients already") || says("connection slots are reserved"))
        return "no connection is left for the role";
    if (says("No space left on device")) return "its disk has no room left";
    if (says("FATAL:  out of memory")) return "it has no memory left";
    return nullptr;
}

// Why a server that asked for the password refused the connection, from its message.
std::string refusalAfterPassword(const std::string& detail) {
    const auto says = [&](const char* words) { return detail.find(words) != std::string::npos; };
    if (says("password authentication failed")) return "refused the password of its role";
    if (says("permission denied for database")) return "accepted the password of its role but does not let it connect to the database";
    if (says("accepting connections")) return "accepted the password of its role but is not accepting connections to the database now";
    return "refused the connection of its role";
}

void putBigEndian(std::string& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

Param text(std::string_view s) { return {kText, std::string(s)}; }
Param bytea(std::string_view s) { return {kBytea, std::string(s)}; }
Param int8(std::int64_t v) {
    Param p{kInt8, {}};
    putBigEndian(p.bytes, static_cast<std::uint64_t>(v), 8);
    return p;
}

Param boolean(bool v) { return {kBool, std::string(1, v ? '\1' : '\0')}; }
Param nullText() { return {kText, {}, true}; }
Param nullBytea() { return {kBytea, {}, true}; }

namespace {
// The binary form of a one-dimensional array: dimensions, whether it holds NULLs, element
// type, then the length and lower bound of the dimension, then each element with its
// length (-1: NULL).
template <class Items, class Element>
Param array(Oid arrayType, Oid elementType, const Items& items, Element&& element) {
    Param p{arrayType, {}};
    bool nulls = false;
    for (const auto& item : items) nulls = nulls || !element(item);
    putBigEndian(p.bytes, items.empty() ? 0 : 1, 4);
    putBigEndian(p.bytes, nulls ? 1 : 0, 4);
    putBigEndian(p.bytes, elementType, 4);
    if (!items.empty()) {
        putBigEndian(p.bytes, items.size(), 4);
        putBigEndian(p.bytes, 1, 4);
    }
    for (const auto& item : items) {
        const std::optional<std::string> bytes = element(item);
        putBigEndian(p.bytes, bytes ? bytes->size() : 0xffffffffu, 4);
        if (bytes) p.bytes += *bytes;
    }
    return p;
}
std::optional<std::string> itself(const std::string& s) { return s; }
}  // namespace

Param textArray(const std::vector<std::string>& items) { return array(kTextArray, kText, items, itself); }
Param byteaArray(const std::vector<std::string>& items) { return array(kByteaArray, kBytea, items, itself); }
Param byteaArray(const std::vector<std::optional<std::string>>& items) {
    return array(kByteaArray, kBytea, items, [](const std::optional<std::string>& s) { return s; });
}
Param int8Array(const std::vector<std::int64_t>& items) {
    return array(kInt8Array, kInt8, items, [](std::int64_t v) {
        std::optional<std::string> bytes{std::in_place};
        putBigEndian(*bytes, static_cast<std::uint64_t>(v), 8);
        return bytes;
    });
}

std::int64_t Result::integer(int row, int col) const {
    const auto b = bytes(row, col);
    std::uint64_t v = 0;
    for (unsigned char c : b) v = (v << 8) | c;
    switch (PQftype(r_, col)) {
        case kInt4:
            return static_cast<std::int32_t>(v);
        case kBool:
            return v != 0;
        default:
            return static_cast<std::int64_t>(v);
    }
}

double Result::real(int row, int col) const {
    std::uint64_t v = 0;
    for (unsigned char c : bytes(row, col)) v = (v << 8) | c;
    return std::bit_cast<double>(v);
}

Connection::Connection(const std::string& uri) : location_(describe(uri)) {
    checkNoPassword(uri);
    // Defaults first: whatever the URI says overrides them. Keep-alives notice a server
    // that vanished without closing the connection.
    const char* keys[] = {
        "connect_timeout", "application_name", "keepalives_idle", "keepalives_interval", "keepalives_count", "dbname", nullptr};
    const char* values[] = {"10", "zorvanta", "15", "5", "3", uri.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        std::string detail = conn_ ? PQerrorMessage(conn_) : "out of memory";
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
        // Say what the operator has to mend: the password, the role's rights, room on the
        // server, the server or its address. A password was sent also when the server
        // refused the connection only after accepting it; libpq tells those apart by the
        // server's words alone.
        std::string message = "The store " + location_ + " cannot be reached";
        if (const char* full = conn_ ? fullAtConnection(detail) : nullptr)
            message = serverFull(location_, full);
        else if (conn_ && PQconnectionNeedsPassword(conn_))
            message = "The store " + location_ +
                      " needs a password for its role, and none is in the PostgreSQL password file (PGPASSFILE or ~/.pgpass)";
        else if (conn_ && PQconnectionUsedPassword(conn_))
            message = "The store " + location_ + " " + refusalAfterPassword(detail);
        PQfinish(conn_);
        conn_ = nullptr;
        throw Error(code::kUnavailable, message + " (" + detail + ")");
    }
    // Plans made for the values at hand: an index range that holds a handful of rows
    // is read through the index, whatever a generic plan would guess.
    PQclear(PQexec(conn_, "SET plan_cache_mode = force_custom_plan"));
}

Connection::~Connection() { PQfinish(conn_); }

Result Connection::finish(PGresult* r, const std::string& what) {
    const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(r);
    if (PQstatus(conn_) != CONNECTION_OK) failed_ = true;
    Result owned(r);
    fail(conn_, r, what, location_);
}

namespace {
struct Arrays {
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    explicit Arrays(const std::vector<Param>& params) {
        for (const auto& p : params) {
            types.push_back(p.type);
            values.push_back(p.null ? nullptr : p.bytes.data());
            lengths.push_back(static_cast<int>(p.bytes.size()));
            formats.push_back(1);
        }
    }
};
}  // namespace

const std::string& Connection::prepared(const char* sql, const std::vector<Param>& params) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        const Arrays a(params);
        const std::string name = "z" + std::to_string(prepared_.size());
        finish(PQprepare(conn_, name.c_str(), sql, static_cast<int>(params.size()), a.types.data()), "preparing a statement");
        it = prepared_.emplace(sql, name).first;
    }
    return it->second;
}

Result Connection::run(const char* sql, const std::vector<Param>& params) {
    ++statements_;
    const std::string& name = prepared(sql, params);
    const Arrays a(params);
    return finish(
        PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), a.values.data(), a.lengths.data(), a.formats.data(), 1),
        "running a statement");
}

Result Connection::runFollowedBy(const char* sql, const std::vector<Param>& params, const char* after) {
    ++statements_;
    const std::string first = prepared(sql, params), second = prepared(after, {});
    const Arrays a(params);
    // Each statement ends with a sync of its own: a transaction each.
    if (!PQenterPipelineMode(conn_) ||
        !PQsendQueryPrepared(conn_, first.c_str(), static_cast<int>(params.size()), a.values.data(), a.lengths.data(), a.formats.data(),
                             1) ||
        !PQpipelineSync(conn_) || !PQsendQueryPrepared(conn_, second.c_str(), 0, nullptr, nullptr, nullptr, 1) || !PQpipelineSync(conn_)) {
        failed_ = true;
        finish(nullptr, "sending a statement");
    }
    // Every result is collected, whatever failed, so that the connection leaves the pipeline.
    // A statement's transaction may still fail after its rows have come (at its commit, which
    // the sync makes): then the error that follows them is the statement's answer.
    std::optional<Result> results[2];
    const auto failedResult = [](const PGresult* r) {
        return PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK;
    };
    for (int syncs = 0; syncs < 2;) {
        PGresult* r = PQgetResult(conn_);
        if (!r) {
            if (PQstatus(conn_) != CONNECTION_OK) break;
            continue;  // the end of one statement's results
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            ++syncs;
        } else if (!results[syncs] || (failedResult(r) && !failedResult(results[syncs]->handle()))) {
            results[syncs].emplace(r);
        } else {
            PQclear(r);
        }
    }
    if (PQstatus(conn_) != CONNECTION_OK || !PQexitPipelineMode(conn_)) {
        failed_ = true;
        finish(nullptr, "running a statement");
    }
    for (auto& r : results)
        if (!r || failedResult(r->handle())) finish(r ? r->release() : nullptr, "running a statement");
    return std::move(*results[0]);
}

Result Connection::runUnprepared(const std::string& sql, const std::vector<Param>& params) {
    ++statements_;
    const Arrays a(params);
    return finish(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), a.types.data(), a.values.data(), a.lengths.data(),
                               a.formats.data(), 1),
                  "running a statement");
}

Transaction::Transaction(Connection& c, const char* begin) : c_(c) { c_.exec(begin); }

Transaction::~Transaction() {
    if (open_ && c_.healthy()) PQclear(PQexec(c_.handle(), "ROLLBACK"));
}

void Transaction::commit() {
    c_.exec("COMMIT");
    open_ = false;
}

Pool::Lease Pool::acquire(bool fresh) {
    std::unique_ptr<Connection> c;
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [&] { return !lent_; });
        lent_ = true;
        c = std::move(idle_);
    }
    if (c && !fresh) {
        c->resetStatementCount();
        return Lease(*this, std::move(c), true);
    }
    c.reset();
    try {
        return Lease(*this, std::make_unique<Connection>(uri_), false);
    } catch (...) {
        giveBack(nullptr);
        throw;
    }
}

void Pool::giveBack(std::unique_ptr<Connection> c) {
    // A connection left inside a transaction (or cut) is closed rather than reused.
    if (c && (!c->healthy() || PQtransactionStatus(c->handle()) != PQTRANS_IDLE)) c.reset();
    {
        std::lock_guard lock(mutex_);
        idle_ = std::move(c);
        lent_ = false;
    }
    returned_.notify_one();
}

void checkNoPassword(const std::string& uri) {
    char* err = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &err);
    if (!options) {
        std::string detail = err ? err : "out of memory";
        PQfreemem(err);
        while (!detail.empty() && detail.back() == '\n') detail.pop_back();
        throw Error(code::kInvalidArgument, "The store address is not a valid PostgreSQL URI (" + detail + ")");
    }
    bool hasPassword = false;
    for (auto* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) hasPassword = true;
    PQconninfoFree(options);
    if (hasPassword)
        throw Error(code::kInvalidArgument,
                    "The store address must not carry a password; put it in the PostgreSQL password file (PGPASSFILE)");
}

std::string describe(const std::string& uri) {
    // user:password@ never reaches a message, even though such a URI is refused.
    const auto scheme = uri.find("://");
    if (scheme == std::string::npos) return uri;
    const auto at = uri.find('@', scheme + 3);
    const auto slash = uri.find('/', scheme + 3);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return uri;
    const auto colon = uri.find(':', scheme + 3);
    if (colon != std::string::npos && colon < at) return uri.substr(0, colon) + uri.substr(at);
    return uri;
}

}  // namespace cloud::pg
