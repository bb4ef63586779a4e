#pragma once

// A fresh, empty store of either backend for one test: an SQLite file in a temporary
// folder, or a database of its own on the PostgreSQL test server named by
// ZORVANTA_TEST_POSTGRES (a superuser URI; the password comes from PGPASSFILE).
// scripts/test starts such a server; without one the server cases are skipped.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "store_backend.h"
#include "temp_dir.h"

enum class StoreKind { Sqlite, Postgres };

// For test names: "Sqlite", "Postgres".
std::string storeKindName(StoreKind kind);
// The test server's superuser URI, when one is configured.
std::optional<std::string> testServerUri();
inline constexpr const char* kNoTestServer = "No PostgreSQL test server: set ZORVANTA_TEST_POSTGRES (scripts/test starts one)";

class TestStore {
public:
    explicit TestStore(StoreKind kind);
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    // A file path or a URI: what ZORVANTA_STORE would hold.
    [[nodiscard]] const std::string& location() const { return location_; }
    std::unique_ptr<cloud::StoreBackend> open() const { return cloud::openStore(location_); }
    // The database's name on the server (empty for SQLite).
    [[nodiscard]] const std::string& databaseName() const { return database_; }

    // Sets the database up as an operator sets up a server: owned by the owner role, the
    // store made by that role, the programs' role allowed the schema and its functions.
    // Returns the URI the programs connect with (as that role). Throws when the server has
    // no such roles (scripts/lib.sh makes them).
    std::string prepareForPrograms() const;

    // Runs one statement as the server's superuser in this store's database (tests of
    // the server's own behaviour only).
    void superuserExec(const std::string& sql) const;
    // The first column of every row of a query run the same way, one line each.
    [[nodiscard]] std::string superuserText(const std::string& sql) const;

private:
    TempDir dir_;
    std::string location_;
    std::string database_;
};

// The backend of the suites that reach the store through the plug-ins (the page and
// client tests): ctest runs them once as they are and once more with
// ZORVANTA_TEST_BACKEND=postgres, each test on a database of its own on the test server.
StoreKind pluginSuiteBackend();

// The roles of a deployment: the console's (owns the store) and the programs'.
inline constexpr const char* kOwnerRole = "zorvanta_owner";
inline constexpr const char* kProgramRole = "zorvanta_app";

// The URI of `database` on the test server, as `user` (default: the superuser).
std::string testServerUriFor(const std::string& database, const std::string& user = "");

// The one body of a store test, run on both backends: derive the fixture from
// StoreKindTest, write TEST_P, and instantiate with STORE_BACKENDS(Fixture).
class StoreKindTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreKind::Postgres && !testServerUri()) GTEST_SKIP() << kNoTestServer;
    }
    // Without a server the fixture is built on SQLite and SetUp skips the test.
    static StoreKind runnable(StoreKind kind) { return kind == StoreKind::Postgres && !testServerUri() ? StoreKind::Sqlite : kind; }
};

#define STORE_BACKENDS(Fixture)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Backends, Fixture, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), \
                             [](const ::testing::TestParamInfo<StoreKind>& i) { return storeKindName(i.param); })
