// The server store as the programs' role sees it: nothing but the store's functions, and
// only what the signed-in account may do. The console's owner role does everything.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "auth_service.h"
#include "error.h"
#include "pg_connection.h"
#include "postgres_schema.h"
#include "sort_key.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "test_store.h"
#include "transaction.h"
#include "value_codec.h"

using namespace cloud;

namespace {

std::string codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return "no error";
}

// One program on one player's machine: its own store handle and session file.
struct Program {
    std::unique_ptr<StoreBackend> backend;
    TempDir dir;
    AuthService auth;
    explicit Program(const std::string& uri) : backend(openStore(uri)), auth(backend->accounts(), dir.path() / "session") {}
    Database& db() { return backend->database(); }
    [[nodiscard]] std::string token() const {
        std::string t;
        std::ifstream(dir.path() / "session") >> t;
        return t;
    }
};

class ServerAccess : public ::testing::Test {
protected:
    // A database of the test's own on a server with the deployment's roles; skips without.
    void openServer() {
        if (!testServerUri()) GTEST_SKIP() << kNoTestServer;
        store.emplace(StoreKind::Postgres);
        if (store->superuserText("SELECT count(*) FROM pg_roles WHERE rolname IN ('zorvanta_owner', 'zorvanta_app')") != "2\n")
            GTEST_SKIP() << "The test server has no roles zorvanta_owner and zorvanta_app (scripts/lib.sh makes them)";
    }

    void SetUp() override {
        openServer();
        if (IsSkipped()) return;
        store->prepareForPrograms();
        console = openStore(testServerUriFor(store->databaseName(), kOwnerRole));
        console->database().commit({Write::set({"admin", "a1"}, {{"email", Value("boss@example.com")}})});
    }

    std::unique_ptr<Program> program() { return std::make_unique<Program>(testServerUriFor(store->databaseName(), kProgramRole)); }

    // A signed-up player with the registration document.
    std::unique_ptr<Program> player(const std::string& email) {
        auto p = program();
        const auto user = p->auth.createAccount(email, "secret1");
        p->db().commit({Write::set({"users", user.uid}, {{"userId", Value(user.uid)}, {"walletBalance", Value(0.0)}})});
        return p;
    }

    static std::string uid(Program& p) { return p.auth.currentUser()->uid; }

    // A raw connection as the programs' role, as a hostile client would hold it.
    std::unique_ptr<pg::Connection> rawProgramConnection() {
        return std::make_unique<pg::Connection>(testServerUriFor(store->databaseName(), kProgramRole));
    }

    std::optional<TestStore> store;
    std::unique_ptr<StoreBackend> console;
};

Map gameRecord(const std::string& uid) {
    return {{"userId", Value(uid)}, {"gameType", Value("aviator")}, {"active", Value(true)}, {"gameId", Value("g1")}};
}

TEST_F(ServerAccess, APlayerWritesTheirOwnDocumentsAndReadsWhatThePagesRead) {
    auto p1 = player("p1@example.com");
    auto p2 = player("p2@example.com");
    Database& db = p1->db();
    const std::string me = uid(*p1);

    // The balance transaction of the games, a single update, an array union.
    runTransaction(db, [&](Transaction& tx) {
        const auto snap = tx.get({"users", me});
        tx.update({"users", me}, {{"walletBalance", Value(snap.field("walletBalance")->asDouble() + 50.0)}});
    });
    db.commit({Write::update({"users", me}, {{"depositRequest", Value(100.0)}, {"gameHistory", Value(ArrayUnion{{Value(1)}})}})});
    // The crash game's open flight: added, then closed.
    db.commit({Write::set({"active_games", "f1"}, gameRecord(me))});
    db.commit({Write::update({"active_games", "f1"}, {{"active", Value(false)}})});
    // A round open in the store from its stake's commit until its booking's.
    runTransaction(db, [&](Transaction& tx) {
        tx.get({"users", me});
        tx.set({"open_rounds", "r1"}, {{"userId", Value(me)}, {"betAmount", Value(10.0)}});
    });
    db.commit({Write::update({"open_rounds", "r1"}, {{"result", Value(Map{{"isWin", Value(false)}})}})});
    EXPECT_EQ(db.query(Query("open_rounds").where("userId", Filter::Op::Equal, Value(me))).documents.size(), 1u);
    db.commit({Write::remove({"open_rounds", "r1"})});

    EXPECT_EQ(db.get({"users", me}).field("walletBalance")->asDouble(), 50.0);
    // The activity panels read other players' documents and the shared collections; the
    // login page reads "admin".
    EXPECT_TRUE(db.get({"users", uid(*p2)}).exists);
    EXPECT_EQ(db.query(Query("active_games").where("userId", Filter::Op::Equal, Value(me))).documents.size(), 1u);
    EXPECT_EQ(db.query(Query("admin").where("email", Filter::Op::Equal, Value("boss@example.com"))).documents.size(), 1u);
    EXPECT_NO_THROW(db.query(Query("game_history").where("isWin", Filter::Op::Equal, Value(true))));
    EXPECT_EQ(db.listCollection("users").size(), 2u);
    EXPECT_GT(db.changesSince(0).changed.size(), 0u);
}

TEST_F(ServerAccess, APlayerIsRefusedEverythingThatIsNotTheirs) {
    auto p1 = player("p1@example.com");
    auto p2 = player("p2@example.com");
    const std::string me = uid(*p1), other = uid(*p2);
    p2->db().commit({Write::set({"active_games", "theirs"}, gameRecord(other))});
    p1->db().commit({Write::set({"active_games", "mine"}, gameRecord(me))});
    p2->db().commit({Write::set({"open_rounds", "theirs"}, {{"userId", Value(other)}})});
    Database& db = p1->db();

    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"another player's document",
         [&] {
             db.commit({Write::update({"users", other}, {{"walletBalance", Value(1e6)}})});
         }},
        {"another player's document, created",
         [&] {
             db.commit({Write::set({"users", "someoneNew"}, {})});
         }},
        {"another player's document, deleted",
         [&] {
             db.commit({Write::remove({"users", other})});
         }},
        {"the administrators' list",
         [&] {
             db.commit({Write::set({"admin", "me"}, {{"email", Value("p1@example.com")}})});
         }},
        {"another player's game record",
         [&] {
             db.commit({Write::update({"active_games", "theirs"}, {{"active", Value(false)}})});
         }},
        {"a game record carrying another uid",
         [&] {
             db.commit({Write::set({"active_games", "fake"}, gameRecord(other))});
         }},
        {"a game record without a uid",
         [&] {
             db.commit({Write::set({"active_games", "bare"}, {{"active", Value(true)}})});
         }},
        {"one's own game record handed to another uid",
         [&] {
             db.commit({Write::update({"active_games", "mine"}, {{"userId", Value(other)}})});
         }},
        {"another player's open round, booked",
         [&] {
             db.commit({Write::remove({"open_rounds", "theirs"})});
         }},
        {"an open round carrying another uid",
         [&] {
             db.commit({Write::set({"open_rounds", "fake"}, {{"userId", Value(other)}})});
         }},
        {"a withdrawal record",
         [&] {
             db.commit({Write::set({"transactions", "t1"}, {{"userId", Value(me)}})});
         }},
        {"the winners' list",
         [&] {
             db.commit({Write::set({"game_history", "w1"}, {{"userId", Value(me)}})});
         }},
        {"one's own and another's in one commit",
         [&] {
             db.commit({Write::update({"users", me}, {{"walletBalance", Value(1.0)}}), Write::update({"users", other}, {})});
         }},
        {"reading the withdrawal records", [&] { db.query(Query("transactions")); }},
        {"a page of the withdrawal records",
         [&] {
             db.queryAfter(Query("transactions").order("amount").take(5), Cursor{{Value(1)}, "t"});
         }},
        {"counting the withdrawal records", [&] { db.aggregate(Query("transactions"), {"amount"}); }},
    };
    for (const auto& c : cases) EXPECT_EQ(codeOf(c.call), pg::kPermissionDenied) << c.name;
    // Nothing of it landed.
    EXPECT_FALSE(db.get({"users", other}).field("walletBalance")->asDouble() > 0);
    EXPECT_EQ(db.get({"users", me}).field("walletBalance")->asDouble(), 0.0);
    EXPECT_FALSE(console->database().get({"admin", "me"}).exists);
    EXPECT_EQ(db.get({"active_games", "theirs"}).field("active")->asBool(), true);
    EXPECT_EQ(db.get({"active_games", "mine"}).field("userId")->asText(), me);
    EXPECT_TRUE(db.get({"open_rounds", "theirs"}).exists);
}

TEST_F(ServerAccess, AnAdministratorWritesPlayersDocumentsButNotTheAdministratorsList) {
    auto p1 = player("p1@example.com");
    auto boss = program();
    boss->auth.createAccount("boss@example.com", "secret1");
    Database& db = boss->db();
    // Approval, role change, the withdrawal record and the records of the games.
    db.commit({Write::update({"users", uid(*p1)}, {{"walletBalance", Value(500.0)}, {"userRole", Value("admin")}})});
    db.commit({Write::set({"transactions", "t1"}, {{"userId", Value(uid(*p1))}, {"timestamp", Value(ServerTimestamp{})}})});
    db.commit({Write::set({"game_history", "w1"}, {{"userId", Value(uid(*p1))}})});
    EXPECT_EQ(db.query(Query("transactions")).documents.size(), 1u);
    EXPECT_EQ(db.aggregate(Query("transactions"), {}).count, 1);
    EXPECT_EQ(p1->db().get({"users", uid(*p1)}).field("walletBalance")->asDouble(), 500.0);
    // "userRole" in a player's document grants nothing: only the list does.
    EXPECT_EQ(codeOf([&] { p1->db().commit({Write::set({"transactions", "t2"}, {})}); }), pg::kPermissionDenied);
    EXPECT_EQ(codeOf([&] { db.commit({Write::set({"admin", "a2"}, {{"email", Value("p1@example.com")}})}); }), pg::kPermissionDenied);
    // The console (owner role) keeps the list.
    console->database().commit({Write::set({"admin", "a2"}, {{"email", Value("p1@example.com")}})});
    EXPECT_TRUE(console->database().get({"admin", "a2"}).exists);
}

TEST_F(ServerAccess, AConnectionNotSignedInOrSignedOutReadsAndWritesNothing) {
    auto p1 = player("p1@example.com");
    const std::string me = uid(*p1);
    auto stranger = program();  // signed in to nobody
    EXPECT_EQ(codeOf([&] { stranger->db().get({"users", me}); }), pg::kPermissionDenied);
    EXPECT_EQ(codeOf([&] { stranger->db().aggregate(Query("users"), {"walletBalance"}); }), pg::kPermissionDenied);
    EXPECT_EQ(codeOf([&] { stranger->db().queryAfter(Query("users").take(5), Cursor{{}, me}); }), pg::kPermissionDenied);
    EXPECT_EQ(codeOf([&] {
                  stranger->db().commit({Write::update({"users", me}, {{"walletBalance", Value(9.0)}})});
              }),
              pg::kPermissionDenied);
    // The change log holds paths only: a program follows it before anybody signs in.
    EXPECT_NO_THROW(stranger->db().latestVersion());

    // Every pooled connection of the signed-out program is unbound, also those bound before.
    p1->db().commit({Write::update({"users", me}, {{"walletBalance", Value(1.0)}})});
    p1->auth.signOut();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(codeOf([&] { p1->db().commit({Write::update({"users", me}, {{"walletBalance", Value(9.0)}})}); }), pg::kPermissionDenied);
    // A wrong password binds nothing; signing in again does.
    EXPECT_EQ(codeOf([&] { p1->auth.signIn("p1@example.com", "wrong-password"); }), authcode::kWrongPassword);
    EXPECT_EQ(codeOf([&] { p1->db().commit({Write::update({"users", me}, {{"walletBalance", Value(9.0)}})}); }), pg::kPermissionDenied);
    p1->auth.signIn("p1@example.com", "secret1");
    EXPECT_EQ(console->database().get({"users", me}).field("walletBalance")->asDouble(), 1.0);
    p1->db().commit({Write::update({"users", me}, {{"walletBalance", Value(2.0)}})});
    EXPECT_EQ(console->database().get({"users", me}).field("walletBalance")->asDouble(), 2.0);
}

TEST_F(ServerAccess, ARestartedProgramIsBoundAgainThroughItsSessionFile) {
    auto p1 = player("p1@example.com");
    const std::string me = uid(*p1);
    TempDir dir;
    std::filesystem::copy_file(p1->dir.path() / "session", dir.path() / "session");
    auto backend = openStore(testServerUriFor(store->databaseName(), kProgramRole));
    AuthService restarted(backend->accounts(), dir.path() / "session");
    ASSERT_TRUE(restarted.currentUser());
    EXPECT_EQ(restarted.currentUser()->uid, me);
    backend->database().commit({Write::update({"users", me}, {{"walletBalance", Value(3.0)}})});
    EXPECT_EQ(console->database().get({"users", me}).field("walletBalance")->asDouble(), 3.0);
}

// What a client could try on its own connection, around the programs' code.
TEST_F(ServerAccess, TheProgramsRoleCannotForgeABindingOrReachTheTables) {
    auto p1 = player("p1@example.com");
    const std::string me = uid(*p1), token = p1->token();
    ASSERT_FALSE(token.empty());
    auto c = rawProgramConnection();
    auto refused = [&](const std::string& sql) { return codeOf([&] { c->runUnprepared(sql, {}); }) == pg::kPermissionDenied; };
    const std::string write = "SELECT zorvanta.write_document('users', '" + me + "', '\\x00'::bytea, '{}', '{}')";
    EXPECT_TRUE(refused("SELECT * FROM zorvanta.documents"));
    EXPECT_TRUE(refused("SELECT * FROM zorvanta.accounts"));
    EXPECT_TRUE(refused("SELECT * FROM zorvanta.sessions"));
    EXPECT_TRUE(refused("UPDATE zorvanta.documents SET data = '\\x00'"));
    EXPECT_TRUE(refused("INSERT INTO zorvanta.sessions VALUES ('h', '" + me + "', 0)"));
    // A session variable is no binding.
    c->runUnprepared("SELECT set_config('zorvanta.uid', '" + me + "', false)", {});
    EXPECT_TRUE(refused(write));
    // Nor is a sign-in record of the client's own making, even with the right token's hash.
    c->runUnprepared("CREATE TEMPORARY TABLE zorvanta_binding(token_hash text)", {});
    c->runUnprepared("INSERT INTO pg_temp.zorvanta_binding VALUES (encode(sha256(convert_to('" + token + "', 'UTF8')), 'hex'))", {});
    EXPECT_TRUE(refused(write));
    c = rawProgramConnection();
    // A made-up token binds nothing; sessions are started only by a checked sign-in.
    EXPECT_TRUE(c->runUnprepared("SELECT zorvanta.bind_session('made-up')", {}).isNull(0, 0));
    EXPECT_TRUE(refused(write));
    EXPECT_TRUE(refused("SELECT zorvanta.insert_session('mine', '" + me + "', 0)"));
    EXPECT_TRUE(refused("SELECT zorvanta.clear_failed_sign_ins('p1@example.com')"));
    // The stored password hash never leaves the server for the programs.
    EXPECT_EQ(c->runUnprepared("SELECT password_hash FROM zorvanta.account_by_key('p1@example.com')", {}).text(0, 0), "");
    // With the token itself the connection is the player's, as the program's own.
    EXPECT_EQ(c->runUnprepared("SELECT zorvanta.bind_session('" + token + "')", {}).text(0, 0), me);
    EXPECT_NO_THROW(c->runUnprepared("SELECT zorvanta.document_version('users', '" + me + "')", {}));
    EXPECT_TRUE(refused("SELECT zorvanta.write_document('users', 'someoneElse', '\\x00'::bytea, '{}', '{}')"));
}

TEST_F(ServerAccess, TheLockoutIsTheServersWhateverTheProgramAsksFor) {
    auto p1 = player("p1@example.com");
    p1->auth.signOut();
    auto c = rawProgramConnection();
    // A client passing a limit of a million still meets the server's five.
    std::string outcomes;
    for (int i = 0; i < 7; ++i)
        outcomes +=
            c->runUnprepared("SELECT outcome FROM zorvanta.sign_in('p1@example.com', 'p1@example.com', 'guess', NULL, 0, 1000000)", {})
                .text(0, 0) +
            " ";
    EXPECT_EQ(outcomes, "wrong-password wrong-password wrong-password wrong-password wrong-password too-many-requests too-many-requests ");
    EXPECT_EQ(codeOf([&] { p1->auth.signIn("p1@example.com", "secret1"); }), authcode::kTooManyRequests);
}

// ---- a store made by the first version ----

// The first version's tables, as it made them, and what its README had the operator grant
// the programs' role: the tables themselves.
constexpr const char* kFirstVersionSchema = R"sql(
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
GRANT USAGE ON SCHEMA zorvanta TO zorvanta_app;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA zorvanta TO zorvanta_app;
)sql";

class FirstVersionStore : public ServerAccess {
protected:
    void SetUp() override {
        openServer();
        if (IsSkipped()) return;
        store->superuserExec("ALTER DATABASE \"" + store->databaseName() + "\" OWNER TO " + kOwnerRole);
        owner = std::make_unique<pg::Connection>(testServerUriFor(store->databaseName(), kOwnerRole));
        PGresult* made = PQexec(owner->handle(), kFirstVersionSchema);
        const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
        PQclear(made);
        ASSERT_TRUE(ok) << PQerrorMessage(owner->handle());
    }

    // A commit as the first version made it: the document, its index rows, the log.
    void writeAsBefore(const std::string& collection, const std::string& id, const Map& data) {
        const std::int64_t seq =
            owner->runUnprepared("UPDATE zorvanta.meta SET value = value + 1 WHERE key = 'sequence' RETURNING value", {}).integer(0, 0);
        owner->runUnprepared("INSERT INTO zorvanta.documents VALUES ($1, $2, $3, $4)",
                             {pg::text(collection), pg::text(id), pg::bytea(encodeMap(data)), pg::int8(seq)});
        for (const auto& [field, value] : data)
            owner->runUnprepared("INSERT INTO zorvanta.field_index VALUES ($1, $2, $3, $4)",
                                 {pg::text(collection), pg::text(field), pg::bytea(sortKey(value)), pg::text(id)});
        owner->runUnprepared("INSERT INTO zorvanta.changes VALUES ($1, $2, $3)", {pg::int8(seq), pg::text(collection), pg::text(id)});
    }
    // An account with its password hash as the programs made it then (the embedded store
    // still keeps that form), and a session under the program's own hash of its token.
    std::string accountAsBefore(const std::string& email, const std::string& password) {
        TempDir dir;
        const auto local = openSqliteStore(dir.file("hash.db").string());
        const AuthUser user = createAccount(local->accounts(), email, password);
        const AccountRecord a = *local->accounts().findByUid(user.uid);
        owner->runUnprepared(
            "INSERT INTO zorvanta.accounts VALUES ($1, $2, $3, $4, $5)",
            {pg::text(a.uid), pg::text(a.email), pg::text(a.emailKey), pg::text(a.passwordHash), pg::int8(a.createdAt.micros)});
        owner->runUnprepared("INSERT INTO zorvanta.sessions VALUES ($1, $2, 0)", {pg::text(std::string(64, 'a') + a.uid), pg::text(a.uid)});
        return a.uid;
    }

    std::unique_ptr<pg::Connection> owner;
};

TEST_F(FirstVersionStore, IsBroughtUpToDateInPlaceAndItsRulesHoldAfterwards) {
    const std::string me = accountAsBefore("p1@example.com", "secret1");
    const std::string other = accountAsBefore("p2@example.com", "secret2");
    writeAsBefore("admin", "a1", {{"email", Value("boss@example.com")}});
    writeAsBefore("users", me, {{"walletBalance", Value(120.5)}, {"wins", Value(3)}, {"username", Value("P1")}});
    writeAsBefore("users", other, {{"walletBalance", Value(7)}});
    // A program of the first version, still connected, reached the tables themselves.
    auto before = rawProgramConnection();
    EXPECT_EQ(before->runUnprepared("SELECT count(*) FROM zorvanta.documents", {}).integer(0, 0), 3);

    // Today's program cannot bring it up to date and says who can; the console can.
    try {
        openStore(testServerUriFor(store->databaseName(), kProgramRole));
        ADD_FAILURE() << "the programs' role opened a store of the first version";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kFailedPrecondition);
        EXPECT_NE(e.message().find("older version"), std::string::npos) << e.message();
    }
    console = openStore(testServerUriFor(store->databaseName(), kOwnerRole));
    EXPECT_EQ(store->superuserText("SELECT zorvanta.schema_version()"), std::to_string(pg::kStoreSchemaVersion) + "\n");
    EXPECT_EQ(store->superuserText("SELECT count(*) FROM zorvanta.sessions"), "0\n");  // their players sign in again

    // The documents, their number kinds, their index and the change log are as they were.
    Database& db = console->database();
    const auto mine = db.get({"users", me});
    EXPECT_TRUE(mine.field("walletBalance")->isDouble());
    EXPECT_EQ(mine.field("walletBalance")->asDouble(), 120.5);
    EXPECT_TRUE(mine.field("wins")->isInteger());
    const auto rich = db.query(Query("users").where("walletBalance", Filter::Op::Greater, Value(100)));
    ASSERT_EQ(rich.documents.size(), 1u);
    EXPECT_EQ(rich.documents[0].id(), me);
    EXPECT_EQ(db.latestVersion(), 3);
    const std::vector<DocumentPath> lastChanged{{"users", other}};
    EXPECT_EQ(db.changesSince(2).changed, lastChanged);

    // The accounts sign in with their passwords of then, and the rules of today hold.
    auto p1 = program();
    EXPECT_EQ(p1->auth.signIn("p1@example.com", "secret1").uid, me);
    EXPECT_EQ(codeOf([&] { program()->auth.signIn("p2@example.com", "wrong1"); }), authcode::kWrongPassword);
    p1->db().commit({Write::update({"users", me}, {{"walletBalance", Value(100.5)}})});
    const AggregateResult everyone = p1->db().aggregate(Query("users"), {"walletBalance"});  // a function the first version had not
    EXPECT_EQ(everyone.count, 2);
    EXPECT_EQ(everyone.sums[0].total, 107.5);
    EXPECT_EQ(codeOf([&] { p1->db().commit({Write::update({"users", other}, {{"walletBalance", Value(1e6)}})}); }), pg::kPermissionDenied);
    EXPECT_EQ(codeOf([&] { p1->db().commit({Write::set({"admin", "me"}, {{"email", Value("p1@example.com")}})}); }), pg::kPermissionDenied);
    EXPECT_EQ(db.get({"users", me}).field("walletBalance")->asDouble(), 100.5);
    EXPECT_EQ(db.get({"users", other}).field("walletBalance")->asInteger(), 7);
    EXPECT_EQ(db.latestVersion(), 4);
    // Neither a new connection of the programs' role nor the one from before reaches the tables.
    const auto fresh = rawProgramConnection();
    for (pg::Connection* c : {fresh.get(), before.get()}) {
        EXPECT_EQ(codeOf([&] { c->runUnprepared("SELECT * FROM zorvanta.documents", {}); }), pg::kPermissionDenied);
        EXPECT_EQ(codeOf([&] { c->runUnprepared("UPDATE zorvanta.accounts SET password_hash = ''", {}); }), pg::kPermissionDenied);
    }
}

}  // namespace
