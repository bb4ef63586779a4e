// The server store as the programs' role sees it: nothing but the store's functions, and
// only what the signed-in account may do. The console's owner role does everything.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "auth_service.h"
#include "error.h"
#include "pg_connection.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "test_store.h"
#include "transaction.h"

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
    void SetUp() override {
        if (!testServerUri()) GTEST_SKIP() << kNoTestServer;
        store.emplace(StoreKind::Postgres);
        if (store->superuserText("SELECT count(*) FROM pg_roles WHERE rolname IN ('zorvanta_owner', 'zorvanta_app')") != "2\n")
            GTEST_SKIP() << "The test server has no roles zorvanta_owner and zorvanta_app (scripts/lib.sh makes them)";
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
    Database& db = p1->db();

    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"another player's document", [&] { db.commit({Write::update({"users", other}, {{"walletBalance", Value(1e6)}})}); }},
        {"another player's document, created", [&] { db.commit({Write::set({"users", "someoneNew"}, {})}); }},
        {"another player's document, deleted", [&] { db.commit({Write::remove({"users", other})}); }},
        {"the administrators' list", [&] { db.commit({Write::set({"admin", "me"}, {{"email", Value("p1@example.com")}})}); }},
        {"another player's game record", [&] { db.commit({Write::update({"active_games", "theirs"}, {{"active", Value(false)}})}); }},
        {"a game record carrying another uid", [&] { db.commit({Write::set({"active_games", "fake"}, gameRecord(other))}); }},
        {"a game record without a uid", [&] { db.commit({Write::set({"active_games", "bare"}, {{"active", Value(true)}})}); }},
        {"one's own game record handed to another uid", [&] { db.commit({Write::update({"active_games", "mine"}, {{"userId", Value(other)}})}); }},
        {"a withdrawal record", [&] { db.commit({Write::set({"transactions", "t1"}, {{"userId", Value(me)}})}); }},
        {"the winners' list", [&] { db.commit({Write::set({"game_history", "w1"}, {{"userId", Value(me)}})}); }},
        {"one's own and another's in one commit",
         [&] { db.commit({Write::update({"users", me}, {{"walletBalance", Value(1.0)}}), Write::update({"users", other}, {})}); }},
        {"reading the withdrawal records", [&] { db.query(Query("transactions")); }},
    };
    for (const auto& c : cases) EXPECT_EQ(codeOf(c.call), pg::kPermissionDenied) << c.name;
    // Nothing of it landed.
    EXPECT_FALSE(db.get({"users", other}).field("walletBalance")->asDouble() > 0);
    EXPECT_EQ(db.get({"users", me}).field("walletBalance")->asDouble(), 0.0);
    EXPECT_FALSE(console->database().get({"admin", "me"}).exists);
    EXPECT_EQ(db.get({"active_games", "theirs"}).field("active")->asBool(), true);
    EXPECT_EQ(db.get({"active_games", "mine"}).field("userId")->asText(), me);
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
    EXPECT_EQ(codeOf([&] { stranger->db().commit({Write::update({"users", me}, {{"walletBalance", Value(9.0)}})}); }),
              pg::kPermissionDenied);
    // The change log holds paths only: a program follows it before anybody signs in.
    EXPECT_NO_THROW(stranger->db().latestVersion());

    // Every pooled connection of the signed-out program is unbound, also those bound before.
    p1->db().commit({Write::update({"users", me}, {{"walletBalance", Value(1.0)}})});
    p1->auth.signOut();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(codeOf([&] { p1->db().commit({Write::update({"users", me}, {{"walletBalance", Value(9.0)}})}); }),
                  pg::kPermissionDenied);
    // A wrong password binds nothing; signing in again does.
    EXPECT_EQ(codeOf([&] { p1->auth.signIn("p1@example.com", "wrong-password"); }), authcode::kWrongPassword);
    EXPECT_EQ(codeOf([&] { p1->db().commit({Write::update({"users", me}, {{"walletBalance", Value(9.0)}})}); }),
              pg::kPermissionDenied);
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
    auto refused = [&](const std::string& sql) {
        return codeOf([&] { c->runUnprepared(sql, {}); }) == pg::kPermissionDenied;
    };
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
        outcomes += c->runUnprepared("SELECT outcome FROM zorvanta.sign_in('p1@example.com', 'p1@example.com', 'guess', NULL, 0, 1000000)", {})
                        .text(0, 0) +
                    " ";
    EXPECT_EQ(outcomes,
              "wrong-password wrong-password wrong-password wrong-password wrong-password too-many-requests too-many-requests ");
    EXPECT_EQ(codeOf([&] { p1->auth.signIn("p1@example.com", "secret1"); }), authcode::kTooManyRequests);
}

}  // namespace
