#pragma once

// A thin layer over libpq for the server backend: one connection, statements with
// binary parameters and results only (nothing from outside is ever spliced into
// SQL), and a pool of connections shared by the store's threads. Failures are
// thrown as cloud::Error with the store's codes.

#include <libpq-fe.h>

#include <cstdint>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud::pg {

// One statement parameter in libpq's binary form.
struct Param {
    Oid type;
    std::string bytes;
    bool null = false;
};
Param text(std::string_view s);
Param bytea(std::string_view s);
Param int8(std::int64_t v);
Param boolean(bool v);
Param nullText();
Param nullBytea();
// One-dimensional arrays (text[], bytea[] with or without NULLs, bigint[]).
Param textArray(const std::vector<std::string>& items);
Param byteaArray(const std::vector<std::string>& items);
Param byteaArray(const std::vector<std::optional<std::string>>& items);
Param int8Array(const std::vector<std::int64_t>& items);

class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    [[nodiscard]] int rows() const { return PQntuples(r_); }
    [[nodiscard]] bool isNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    [[nodiscard]] std::string_view bytes(int row, int col) const {
        return {PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col))};
    }
    [[nodiscard]] std::string text(int row, int col) const { return std::string(bytes(row, col)); }
    // int8 (bigint) columns; int4 and bool are widened.
    [[nodiscard]] std::int64_t integer(int row, int col) const;
    // double precision (float8) columns.
    [[nodiscard]] double real(int row, int col) const;
    [[nodiscard]] const PGresult* handle() const { return r_; }
    PGresult* release() {
        PGresult* r = r_;
        r_ = nullptr;
        return r;
    }

private:
    PGresult* r_;
};

// The SQLSTATE of a failed statement travels as the Error's message prefix only
// for the codes below; callers compare codes, not states.
inline constexpr const char* kAlreadyExists = "already-exists";
inline constexpr const char* kPermissionDenied = "permission-denied";

class Connection {
public:
    // `uri` is a libpq connection URI or key=value string. The password comes only
    // from libpq's own sources (PGPASSFILE, a service file, PGPASSWORD).
    explicit Connection(const std::string& uri);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with positional parameters ($1, $2, ...). Statements named by
    // a string literal are prepared once per connection.
    Result run(const char* sql, const std::vector<Param>& params = {});
    // For statements whose text depends on the number of values (multi-row inserts).
    Result runUnprepared(const std::string& sql, const std::vector<Param>& params);
    void exec(const char* sql) { run(sql); }
    // Runs `sql` and then, in a transaction of its own, `after`, both sent at once (one
    // round trip); returns the first one's rows. `after` runs even when `sql` fails.
    Result runFollowedBy(const char* sql, const std::vector<Param>& params, const char* after);

    // False once the server has gone away; such a connection is never reused.
    [[nodiscard]] bool healthy() const { return PQstatus(conn_) == CONNECTION_OK && !failed_; }
    // Statements run since the connection was taken from the pool.
    [[nodiscard]] int statementsRun() const { return statements_; }
    void resetStatementCount() { statements_ = 0; }
    PGconn* handle() { return conn_; }
    [[nodiscard]] const std::string& location() const { return location_; }
    // Which sign-in of its store this connection is bound to on the server (0: none yet).
    [[nodiscard]] std::uint64_t binding() const { return binding_; }
    void setBinding(std::uint64_t generation) { binding_ = generation; }

private:
    Result finish(PGresult* r, const std::string& what);
    // The name of `sql` prepared on this connection (prepared now when it is not yet).
    const std::string& prepared(const char* sql, const std::vector<Param>& params);

    PGconn* conn_ = nullptr;
    std::string location_;
    std::map<const char*, std::string> prepared_;
    int statements_ = 0;
    bool failed_ = false;
    std::uint64_t binding_ = 0;
};

// BEGIN ... COMMIT on a connection; rolled back unless committed.
class Transaction {
public:
    Transaction(Connection& c, const char* begin = "BEGIN");
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& c_;
    bool open_ = true;
};

// A program's connection for its work: one, lent to one caller at a time (the others
// wait their turn), so that a program holds a known number of the server's connections.
class Pool {
public:
    explicit Pool(std::string uri) : uri_(std::move(uri)) {}

    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Connection> c, bool reused) : pool_(pool), c_(std::move(c)), reused_(reused) {}
        ~Lease() { pool_.giveBack(std::move(c_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return c_.get(); }
        Connection& operator*() { return *c_; }
        [[nodiscard]] bool reused() const { return reused_; }

    private:
        Pool& pool_;
        std::unique_ptr<Connection> c_;
        bool reused_;
    };

    Lease acquire(bool fresh = false);

    // Runs `work` on a pooled connection. An idle connection may have been cut by a
    // server restart: when its very first statement finds it gone, nothing was done,
    // and the work runs once more on a new connection.
    template <class F>
    auto with(F&& work) -> decltype(work(std::declval<Connection&>())) {
        for (bool fresh = false;; fresh = true) {
            auto lease = acquire(fresh);
            try {
                return work(*lease);
            } catch (...) {
                if (fresh || !lease.reused() || lease->healthy() || lease->statementsRun() > 1) throw;
            }
        }
    }

    [[nodiscard]] const std::string& uri() const { return uri_; }

private:
    void giveBack(std::unique_ptr<Connection> c);

    std::string uri_;
    std::mutex mutex_;
    std::condition_variable returned_;
    bool lent_ = false;
    std::unique_ptr<Connection> idle_;
};

// The URI without anything secret, for messages.
std::string describe(const std::string& uri);
// Refuses a URI that carries a password: passwords belong in libpq's password file.
void checkNoPassword(const std::string& uri);

}  // namespace cloud::pg
