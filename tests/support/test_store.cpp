/*
 * Gives each test a store of its own: an SQLite file in a temporary folder, or a randomly named
 * database created on the PostgreSQL test server and dropped again on destruction. Every statement
 * to the server goes through serverExec on a fresh connection, and prepareForPrograms readies the
 * database for the programs' role.
 */
#include "test_store.h"

#ifdef ZORVANTA_HAVE_POSTGRES
#include <libpq-fe.h>
#endif

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace {

// Runs one statement on the test server; throws on any failure. Returns the first
// column of the rows, one line each.
std::string serverExec(const std::string& uri, const std::string& sql) {
#ifndef ZORVANTA_HAVE_POSTGRES
    (void)uri;
    throw std::runtime_error("This build has no PostgreSQL client: cannot run " + sql);
#else
    // One connection per statement keeps no state between calls, and it is closed on each path
    // before any throw.
    PGconn* c = PQconnectdb(uri.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string detail = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("The test server cannot be reached: " + detail);
    }
    PGresult* r = PQexec(c, sql.c_str());
    // Both row-less statements and queries count as success; rows are collected only then, because
    // the result is cleared before the error is thrown.
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string detail = PQresultErrorMessage(r);
    std::string rows;
    if (ok)
        for (int i = 0; i < PQntuples(r); ++i) rows += std::string(PQgetvalue(r, i, 0)) + "\n";
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("The test server refused " + sql + ": " + detail);
    return rows;
#endif
}

std::string randomName() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string name = "zt_";
    // Gives a 19-character name: zt_ followed by 16 picks from the 36 letters and digits.
    for (int i = 0; i < 16; ++i) name += letters[rd() % 36];
    return name;
}

}  // namespace

std::string storeKindName(StoreKind kind) { return kind == StoreKind::Sqlite ? "Sqlite" : "Postgres"; }

std::optional<std::string> testServerUri() {
#ifndef ZORVANTA_HAVE_POSTGRES
    return std::nullopt;
#endif
    const char* v = std::getenv("ZORVANTA_TEST_POSTGRES");
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

StoreKind pluginSuiteBackend() {
    const char* v = std::getenv("ZORVANTA_TEST_BACKEND");
    return v && std::string(v) == "postgres" ? StoreKind::Postgres : StoreKind::Sqlite;
}

std::string testServerUriFor(const std::string& database, const std::string& user) {
    std::string base = testServerUri().value_or("");
    if (!user.empty()) {
        const auto scheme = base.find("://") + 3;
        const auto at = base.find('@', scheme);
        base = base.substr(0, scheme) + user + (at == std::string::npos ? "@" : base.substr(at));
    }
    // The database name follows the last slash, so /postgres becomes /zt_ plus its 16 characters.
    const auto slash = base.rfind('/');
    return base.substr(0, slash + 1) + database;
}

TestStore::TestStore(StoreKind kind) {
    if (kind == StoreKind::Sqlite) {
        location_ = dir_.file("store.db").string();
        return;
    }
    // Checked first, so without a server nothing is created that the destructor would have to
    // drop.
    if (!testServerUri()) throw std::runtime_error(kNoTestServer);
    database_ = randomName();  // letters and digits only: safe as an identifier
    serverExec(*testServerUri(), "CREATE DATABASE \"" + database_ + "\" TEMPLATE template0");
    location_ = testServerUriFor(database_);
}

TestStore::~TestStore() {
    // An SQLite store has no database name; its file goes with the temporary folder.
    if (database_.empty()) return;
    try {
        // FORCE ends the connections still open on the database, which would otherwise block the
        // drop.
        serverExec(*testServerUri(), "DROP DATABASE IF EXISTS \"" + database_ + "\" WITH (FORCE)");
    } catch (const std::exception&) {
        // The server went away with the database: nothing to remove.
    }
}

std::string TestStore::prepareForPrograms() const {
    // Both roles must exist; serverExec returns one line per row, so the count reads exactly "2"
    // and a newline.
    if (superuserText(std::string("SELECT count(*) FROM pg_roles WHERE rolname IN ('") + kOwnerRole + "', '" + kProgramRole + "')") !=
        "2\n")
        throw std::runtime_error(std::string("The test server has no roles ") + kOwnerRole + " and " + kProgramRole +
                                 " (scripts/lib.sh makes them)");
    // The owner role gets the database before it opens the store through its own URI, so that role
    // makes the store.
    superuserExec("ALTER DATABASE \"" + database_ + "\" OWNER TO " + kOwnerRole);
    cloud::openStore(testServerUriFor(database_, kOwnerRole));
    // Granted only after the store exists, because ON ALL FUNCTIONS covers only the functions
    // already in the schema.
    superuserExec(std::string("GRANT USAGE ON SCHEMA zorvanta TO ") + kProgramRole +
                  "; GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA zorvanta TO " + kProgramRole);
    return testServerUriFor(database_, kProgramRole);
}

void TestStore::superuserExec(const std::string& sql) const { serverExec(location_, sql); }

std::string TestStore::superuserText(const std::string& sql) const { return serverExec(location_, sql); }
