// The server store as the programs' role sees it: nothing but the store's functions, and
// only what the signed-in account may do. The console's owner role does everything.

#include <gtest/gtest.h>

#include <fstream>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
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
        p->db().commit({Write::set({"users", user.uid}, {{"userId", Value(user.uid)},
                                                         {"walletBalance", Value(0.0)},
                                                         {"userRole", Value("user")},
                                                         {"username", Value("name of " + email)},
                                                         {"upiId", Value("upi@" + email)}})});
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
    // The activity panels read other players' names and pictures and the game records; the
    // login page asks "admin" (and a player is answered nothing).
    p2->db().commit({Write::update({"users", uid(*p2)}, {{"displayName", Value("Two")}, {"profileImage", Value("two.png")}})});
    const auto other = db.getFields({"users", uid(*p2)}, {"displayName", "profileImage"});
    EXPECT_EQ(other.data, (Map{{"displayName", Value("Two")}, {"profileImage", Value("two.png")}}));
    EXPECT_EQ(db.getFields({"users", me}, {"walletBalance", "userRole"}).data.size(), 2u);
    EXPECT_EQ(db.query(Query("active_games").where("userId", Filter::Op::Equal, Value(me))).documents.size(), 1u);
    EXPECT_EQ(db.query(Query("admin").where("email", Filter::Op::Equal, Value("boss@example.com"))).documents.size(), 0u);
    EXPECT_NO_THROW(db.query(Query("game_history").where("isWin", Filter::Op::Equal, Value(true))));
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
    EXPECT_FALSE(console->database().get({"users", other}).field("walletBalance")->asDouble() > 0);
    EXPECT_EQ(db.get({"users", me}).field("walletBalance")->asDouble(), 0.0);
    EXPECT_FALSE(console->database().get({"admin", "me"}).exists);
    EXPECT_EQ(db.get({"active_games", "theirs"}).field("active")->asBool(), true);
    EXPECT_EQ(db.get({"active_games", "mine"}).field("userId")->asText(), me);
    EXPECT_TRUE(db.get({"open_rounds", "theirs"}).exists);
}

TEST_F(ServerAccess, AnAdministratorWritesPlayersDocumentsButNotTheAdministratorsList) {
    auto p1 = player("p1@example.com");
    // An administrator's account is made with the console.
    createAccount(console->accounts(), "boss@example.com", "secret1");
    auto boss = program();
    boss->auth.signIn("boss@example.com", "secret1");
    Database& db = boss->db();
    // Approval, role change, the withdrawal record and the records of the games.
    db.commit({Write::update({"users", uid(*p1)}, {{"walletBalance", Value(500.0)}, {"userRole", Value("admin")}})});
    db.commit({Write::set({"transactions", "t1"}, {{"userId", Value(uid(*p1))}, {"timestamp", Value(ServerTimestamp{})}})});
    db.commit({Write::set({"game_history", "w1"}, {{"userId", Value(uid(*p1))}})});
    EXPECT_EQ(db.query(Query("transactions")).documents.size(), 1u);
    EXPECT_EQ(db.aggregate(Query("transactions"), {}).count, 1);
    // It reads everything: the players' records whole, the list, the log.
    EXPECT_EQ(db.get({"users", uid(*p1)}).field("upiId")->asText(), "upi@p1@example.com");
    EXPECT_EQ(db.listCollection("users").size(), 1u);
    EXPECT_EQ(db.query(Query("admin").where("email", Filter::Op::Equal, Value("boss@example.com"))).documents.size(), 1u);
    EXPECT_EQ(db.aggregate(Query("users"), {"walletBalance"}).sums[0].total, 500.0);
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
    // With the token itself the connection is the player's, as the program's own.
    EXPECT_EQ(c->runUnprepared("SELECT zorvanta.bind_session('" + token + "')", {}).text(0, 0), me);
    // The stored password hash never leaves the server for the programs.
    EXPECT_EQ(c->runUnprepared("SELECT password_hash FROM zorvanta.account_by_key('p1@example.com')", {}).text(0, 0), "");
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
            c->runUnprepared("SELECT outcome FROM zorvanta.sign_in('p1@example.com', 'guess', NULL, 0, 1000000)", {}).text(0, 0) + " ";
    EXPECT_EQ(outcomes, "wrong-password wrong-password wrong-password wrong-password wrong-password too-many-requests too-many-requests ");
    EXPECT_EQ(codeOf([&] { p1->auth.signIn("p1@example.com", "secret1"); }), authcode::kTooManyRequests);
}

// ---- what a hand-written client tries with the programs' role ----

// The SQLSTATE-derived code and the message of a statement on a raw connection.
struct Refusal {
    std::string code, message;
};
Refusal refusalOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return {e.code(), e.message()};
    }
    return {"no error", ""};
}

#define EXPECT_REFUSED(call, expectedCode, words)                                            \
    do {                                                                                     \
        const Refusal r_ = refusalOf([&] { call; });                                         \
        EXPECT_EQ(r_.code, expectedCode) << #call << ": " << r_.message;                     \
        EXPECT_NE(r_.message.find(words), std::string::npos) << #call << ": " << r_.message; \
    } while (false)

// An argon2id hash of the client's own making, in the form programs send.
std::string madeUpHash() {
    TempDir dir;
    const auto local = openSqliteStore(dir.file("hash.db").string());
    const AuthUser user = createAccount(local->accounts(), "any@example.com", "chosen1");
    return local->accounts().findByUid(user.uid)->passwordHash;
}

TEST_F(ServerAccess, NobodyBecomesAnAdministratorButThroughTheConsole) {
    auto c = rawProgramConnection();
    const std::string hash = madeUpHash();
    const auto create = [&](const std::string& uid, const std::string& email, const std::string& key) {
        c->runUnprepared("SELECT zorvanta.create_account($1, $2, $3, $4, 0)",
                         {pg::text(uid), pg::text(email), pg::text(key), pg::text(hash)});
    };
    const std::string uid1(28, 'x'), uid2(28, 'y');
    // A key that is not the address's own, for the listed address or any other.
    EXPECT_REFUSED(create(uid1, "boss@example.com", "other-key"), pg::kPermissionDenied, "is not the address's own");
    EXPECT_REFUSED(create(uid1, "p9@example.com", "boss@example.com"), pg::kPermissionDenied, "is not the address's own");
    // The listed address itself, however spelt: its account is made with the console.
    EXPECT_REFUSED(create(uid1, "boss@example.com", "boss@example.com"), pg::kPermissionDenied, "maintenance console");
    EXPECT_REFUSED(create(uid1, " BOSS@Example.com", "boss@example.com"), pg::kPermissionDenied, "maintenance console");
    // Not an address, not a uid, another's record.
    EXPECT_REFUSED(create(uid1, "admin", "admin"), code::kInternal, "badly formatted");
    EXPECT_REFUSED(create("short", "p9@example.com", "p9@example.com"), code::kInternal, "28 letters and digits");
    auto p1 = player("p1@example.com");
    EXPECT_REFUSED(create(uid(*p1), "p9@example.com", "p9@example.com"), pg::kPermissionDenied, "belongs to another account");
    // One account per address, however spelt.
    EXPECT_REFUSED(create(uid2, "P1@EXAMPLE.com", "p1@example.com"), pg::kAlreadyExists, "exists already");
    EXPECT_EQ(store->superuserText("SELECT count(*) FROM zorvanta.accounts"), "1\n");
    // Whether someone is an administrator is nobody else's question.
    EXPECT_REFUSED(c->runUnprepared("SELECT zorvanta.is_admin($1)", {pg::text(uid(*p1))}), pg::kPermissionDenied, "own rights");

    // The console's account of the listed address, spelt otherwise, is the administrator:
    // the key decides, not the spelling.
    createAccount(console->accounts(), "Boss@Example.COM", "secret1");
    auto boss = program();
    boss->auth.signIn("boss@EXAMPLE.com", "secret1");
    EXPECT_NO_THROW(boss->db().commit({Write::update({"users", uid(*p1)}, {{"walletBalance", Value(5.0)}})}));
    EXPECT_EQ(codeOf([&] {
                  p1->db().commit({Write::set({"transactions", "t1"}, {{"status", Value("approved")}})});
              }),
              pg::kPermissionDenied);
}

TEST_F(ServerAccess, TheSignInLimitCountsEveryAttemptAtTheAccountHoweverItIsSpelt) {
    auto p1 = player("p1@example.com");
    p1->auth.signOut();
    auto c = rawProgramConnection();
    std::string outcomes;
    for (const char* spelling :
         {"p1@example.com", "P1@example.com", " p1@EXAMPLE.com", "p1@example.COM\t", "P1@Example.Com", "p1@example.com"})
        outcomes +=
            c->runUnprepared("SELECT outcome FROM zorvanta.sign_in($1, 'guess', NULL, 0, 1000000)", {pg::text(spelling)}).text(0, 0) + " ";
    EXPECT_EQ(outcomes, "wrong-password wrong-password wrong-password wrong-password wrong-password too-many-requests ");
    EXPECT_EQ(codeOf([&] { p1->auth.signIn("p1@example.com", "secret1"); }), authcode::kTooManyRequests);
    // The form that took a key to count under and another to sign in with is gone.
    EXPECT_REFUSED(c->runUnprepared("SELECT outcome FROM zorvanta.sign_in('fresh', 'p1@example.com', 'guess', NULL, 0, 5)", {}),
                   code::kInternal, "does not exist");
}

TEST_F(ServerAccess, APlayersRoleIsTheAdministratorsToChange) {
    auto p1 = player("p1@example.com");
    const std::string me = uid(*p1);
    Database& db = p1->db();
    EXPECT_REFUSED(db.commit({Write::update({"users", me}, {{"userRole", Value("admin")}})}), pg::kPermissionDenied,
                   "changed by an administrator only");
    EXPECT_REFUSED(db.commit({Write::set({"users", me}, {{"userId", Value(me)}, {"userRole", Value("admin")}})}), pg::kPermissionDenied,
                   "changed by an administrator only");
    EXPECT_REFUSED(db.commit({Write::update({"users", me}, {{"userRole", Value()}})}), pg::kPermissionDenied,
                   "changed by an administrator only");
    // A new record is a "user".
    auto p2 = program();
    const std::string other = p2->auth.createAccount("p2@example.com", "secret1").uid;
    EXPECT_REFUSED(p2->db().commit({Write::set({"users", other}, {{"userRole", Value("admin")}})}), pg::kPermissionDenied,
                   "has the userRole \"user\"");
    EXPECT_REFUSED(p2->db().commit({Write::set({"users", other}, {{"userId", Value(other)}})}), pg::kPermissionDenied,
                   "has the userRole \"user\"");
    EXPECT_NO_THROW(p2->db().commit({Write::set({"users", other}, {{"userRole", Value("user")}})}));
    // The keys the pages write stay the player's; the role stays as it was.
    EXPECT_NO_THROW(db.commit({Write::update({"users", me}, {{"walletBalance", Value(3.0)}, {"upiId", Value("me@upi")}})}));
    EXPECT_NO_THROW(db.commit({Write::set({"users", me}, {{"userId", Value(me)}, {"userRole", Value("user")}})}));
    EXPECT_EQ(console->database().get({"users", me}).field("userRole")->asText(), "user");
    // The dashboard changes it.
    createAccount(console->accounts(), "boss@example.com", "secret1");
    auto boss = program();
    boss->auth.signIn("boss@example.com", "secret1");
    boss->db().commit({Write::update({"users", me}, {{"userRole", Value("admin")}})});
    EXPECT_EQ(console->database().get({"users", me}).field("userRole")->asText(), "admin");
}

// A commit of the player's own record as a hand-written client sends it: the stored form
// and the index rows it claims for it.
void commitOne(pg::Connection& c, const std::string& uid, const std::string& data, const std::vector<std::string>& fields,
               const std::vector<std::string>& keys) {
    c.runUnprepared(
        "SELECT seq FROM zorvanta.commit_documents('{}', '{}', '{}', ARRAY['users'], ARRAY[$1], '{-1}', ARRAY[$2::bytea], "
        "ARRAY[$3::bigint], $4, $5)",
        {pg::text(uid), pg::bytea(data), pg::text(std::to_string(fields.size())), pg::textArray(fields), pg::byteaArray(keys)});
}

TEST_F(ServerAccess, TheIndexKeysAreTheDocumentsOwn) {
    auto p1 = player("p1@example.com");
    const std::string me = uid(*p1);
    auto c = rawProgramConnection();
    ASSERT_EQ(c->runUnprepared("SELECT zorvanta.bind_session($1)", {pg::text(p1->token())}).text(0, 0), me);
    const Map rich{
        {"userId", Value(me)}, {"userRole", Value("user")}, {"walletBalance", Value(2000000.0)}, {"depositRequest", Value(500.0)}};
    const auto write = [&](const Map& doc, const std::map<std::string, Value>& keyed) {
        std::vector<std::string> fields, keys;
        for (const auto& [field, value] : keyed) {
            fields.push_back(field);
            keys.push_back(sortKey(value));
        }
        commitOne(*c, me, encodeMap(doc), fields, keys);
    };
    const std::map<std::string, Value> honest{
        {"userId", Value(me)}, {"userRole", Value("user")}, {"walletBalance", Value(2000000.0)}, {"depositRequest", Value(500.0)}};
    auto forged = honest;
    forged["walletBalance"] = Value(0);  // ₹0.00 in the overview
    EXPECT_REFUSED(write(rich, forged), pg::kPermissionDenied, "not the document's own");
    auto hidden = honest;
    hidden.erase("depositRequest");  // out of the request tabs' queries
    EXPECT_REFUSED(write(rich, hidden), pg::kPermissionDenied, "not the document's own");
    auto extra = honest;
    extra["walletBalance"] = Value(1.0);
    extra["madeUp"] = Value(1.0);
    EXPECT_REFUSED(write(rich, extra), pg::kPermissionDenied, "not the document's own");
    // Bytes that are no document, or a role hidden behind a key that says "user".
    EXPECT_REFUSED(commitOne(*c, me, std::string("\x05\xff", 2), {}, {}), code::kInternal, "Malformed document");
    Map role = rich;
    role.set("userRole", Value("admin"));
    EXPECT_REFUSED(write(role, honest), pg::kPermissionDenied, "not the document's own");
    // The honest write lands, and the sums and queries follow the documents.
    EXPECT_NO_THROW(write(rich, honest));
    createAccount(console->accounts(), "boss@example.com", "secret1");
    auto boss = program();
    boss->auth.signIn("boss@example.com", "secret1");
    EXPECT_EQ(boss->db().aggregate(Query("users"), {"walletBalance"}).sums[0].total, 2000000.0);
    EXPECT_EQ(boss->db().query(Query("users").where("depositRequest", Filter::Op::Greater, Value(0))).documents.size(), 1u);
}

// Every kind of value and the cut of a long key: the server's keys are the programs'.
TEST_F(ServerAccess, TheServerMakesTheProgramsKeysForEveryKindOfValue) {
    auto p1 = player("p1@example.com");
    const std::string me = uid(*p1);
    Array longList;
    for (int i = 0; i < 300; ++i) longList.push_back(Value(Map{{"i", Value(i)}, {"t", Value(std::string(i % 7, 'x'))}}));
    const Map doc{{"userId", Value(me)},
                  {"userRole", Value("user")},
                  {"null", Value()},
                  {"yes", Value(true)},
                  {"no", Value(false)},
                  {"small", Value(-7)},
                  {"big", Value(INT64_MAX)},
                  {"least", Value(INT64_MIN)},
                  {"near", Value(std::int64_t{9007199254740993})},
                  {"half", Value(-0.5)},
                  {"negZero", Value(-0.0)},
                  {"inf", Value(-std::numeric_limits<double>::infinity())},
                  {"nan", Value(std::nan(""))},
                  {"tiny", Value(5e-324)},
                  {"when", Value(Timestamp{-1234567})},
                  {"text", Value(std::string("a\0b", 3))},
                  {"bytes", Value(Bytes{std::string("\0\xff", 2)})},
                  {"long", Value(std::string(400, 'z'))},
                  {"list", Value(longList)},
                  {"map", Value(Map{{"z", Value(1)}, {"a", Value(Array{Value("q"), Value(Map{})})}, {"", Value(2.5)}})}};
    std::vector<std::string> fields, keys;
    for (const auto& [field, value] : doc) {
        fields.push_back(field);
        keys.push_back(sortKey(value));
    }
    auto c = rawProgramConnection();
    c->runUnprepared("SELECT zorvanta.bind_session($1)", {pg::text(p1->token())});
    EXPECT_NO_THROW(commitOne(*c, me, encodeMap(doc), fields, keys));
    EXPECT_EQ(store->superuserText("SELECT count(*) FROM zorvanta.field_index WHERE collection = 'users' AND id = '" + me + "'"),
              std::to_string(doc.size()) + "\n");
}

TEST_F(ServerAccess, BeforeASignInOnlySigningInAndRegisteringAreAnswered) {
    auto p1 = player("p1@example.com");
    const std::string me = uid(*p1);
    auto c = rawProgramConnection();
    const auto run = [&](const std::string& sql) { c->runUnprepared(sql, {}); };
    EXPECT_REFUSED(run("SELECT * FROM zorvanta.account_by_uid('" + me + "')"), pg::kPermissionDenied, "Sign in");
    EXPECT_REFUSED(run("SELECT * FROM zorvanta.account_by_key('p1@example.com')"), pg::kPermissionDenied, "Sign in");
    // The log's numbers are every program's; its paths are the signed-in accounts'.
    EXPECT_EQ(c->runUnprepared("SELECT count(*) FROM zorvanta.changes_after(0) WHERE id IS NOT NULL", {}).integer(0, 0), 0);
    EXPECT_REFUSED(run("SELECT zorvanta.is_admin('" + me + "')"), pg::kPermissionDenied, "own rights");
    EXPECT_REFUSED(run("SELECT * FROM zorvanta.read_fields('users', '" + me + "', '{displayName}')"), pg::kPermissionDenied, "Sign in");
    EXPECT_REFUSED(run("SELECT * FROM zorvanta.read_document('admin', 'a1')"), pg::kPermissionDenied, "Sign in");
    EXPECT_REFUSED(run("SELECT * FROM zorvanta.account_for('p1@example.com')"), pg::kPermissionDenied, "permission denied");
    // What signing in and registering need.
    EXPECT_FALSE(c->runUnprepared("SELECT zorvanta.password_settings('p1@example.com')", {}).isNull(0, 0));
    EXPECT_NO_THROW(run("SELECT zorvanta.latest_change()"));
    auto newcomer = program();
    EXPECT_NO_THROW(newcomer->auth.createAccount("p2@example.com", "secret1"));
    // Once signed in, an account sees its own account and nobody else's.
    c->runUnprepared("SELECT zorvanta.bind_session($1)", {pg::text(p1->token())});
    EXPECT_EQ(c->runUnprepared("SELECT count(*) FROM zorvanta.account_by_uid('" + me + "')", {}).integer(0, 0), 1);
    EXPECT_EQ(c->runUnprepared("SELECT count(*) FROM zorvanta.account_by_uid('" + uid(*newcomer) + "')", {}).integer(0, 0), 0);
    EXPECT_EQ(c->runUnprepared("SELECT count(*) FROM zorvanta.account_by_key('p2@example.com')", {}).integer(0, 0), 0);
}

TEST_F(ServerAccess, APlayerReadsOfOtherPlayersTheirNameAndPictureOnly) {
    auto p1 = player("p1@example.com");
    auto p2 = player("p2@example.com");
    const std::string me = uid(*p1), other = uid(*p2);
    p2->db().commit({Write::update({"users", other}, {{"depositRequest", Value(70.0)}, {"displayName", Value("Two")}})});
    p2->db().commit({Write::set({"active_games", "g2"}, gameRecord(other))});
    Database& db = p1->db();
    EXPECT_REFUSED(db.get({"users", other}), pg::kPermissionDenied, "does not read the collection \"users\"");
    EXPECT_REFUSED(db.getFields({"users", other}, {"displayName", "walletBalance"}), pg::kPermissionDenied, "only \"displayName\"");
    EXPECT_REFUSED(db.getFields({"users", other}, {"email"}), pg::kPermissionDenied, "only \"displayName\"");
    EXPECT_REFUSED(db.query(Query("users").where("depositRequest", Filter::Op::Greater, Value(0))), pg::kPermissionDenied, "\"users\"");
    EXPECT_REFUSED(db.listCollection("users"), pg::kPermissionDenied, "\"users\"");
    EXPECT_REFUSED(db.aggregate(Query("users"), {"walletBalance"}), pg::kPermissionDenied, "\"users\"");
    EXPECT_REFUSED(db.get({"transactions", "t1"}), pg::kPermissionDenied, "\"transactions\"");
    EXPECT_REFUSED(runTransaction(db, [&](Transaction& tx) { tx.get({"users", other}); }), pg::kPermissionDenied, "\"users\"");
    EXPECT_TRUE(db.listCollection("admin").empty());
    EXPECT_FALSE(db.get({"admin", "a1"}).exists);
    EXPECT_EQ(db.getFields({"users", other}, {"displayName"}).data, (Map{{"displayName", Value("Two")}}));
    EXPECT_EQ(db.query(Query("active_games")).documents.size(), 1u);
    // The log tells a player of their own record and the game records only.
    for (const auto& path : db.changesSince(0).changed) EXPECT_TRUE(path.collection == "active_games" || path.id == me) << path.toString();
}

// No client holds the store: the store's locks are taken inside its functions only, under
// a key no client can compute; a document a client keeps locked in an open transaction
// (only its own can be) holds others back a bounded time; a notice a client sends to the
// programs' channel itself finds nothing new in the log.
TEST_F(ServerAccess, NoClientHoldsTheStoreOrWakesTheProgramsForSomething) {
    auto p1 = player("p1@example.com");
    auto p2 = player("p2@example.com");
    const std::string me = uid(*p1), other = uid(*p2);
    auto c = rawProgramConnection();
    ASSERT_EQ(c->runUnprepared("SELECT zorvanta.bind_session($1)", {pg::text(p1->token())}).text(0, 0), me);
    EXPECT_NE(codeOf([&] { c->runUnprepared("SELECT zorvanta.lock_documents($1)", {pg::text("users/" + other)}); }), "no error");
    c->exec("BEGIN");
    c->runUnprepared("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {pg::text("users/" + other)});
    EXPECT_NO_THROW(p2->db().commit({Write::update({"users", other}, {{"walletBalance", Value(5.0)}})}));
    Map mine = console->database().get({"users", me}).data;
    mine.set("walletBalance", Value(7.0));
    std::vector<std::string> fields, keys;
    for (const auto& [field, value] : mine) {
        fields.push_back(field);
        keys.push_back(sortKey(value));
    }
    commitOne(*c, me, encodeMap(mine), fields, keys);
    EXPECT_EQ(codeOf([&] { console->database().commit({Write::update({"users", me}, {{"walletBalance", Value(8.0)}})}); }), code::kAborted);
    c->exec("ROLLBACK");
    EXPECT_NO_THROW(console->database().commit({Write::update({"users", me}, {{"walletBalance", Value(8.0)}})}));

    Database& db = p1->db();
    const Version latest = db.latestVersion();
    c->exec("SELECT pg_notify('zorvanta_changes', '99999999')");
    const ChangeBatch batch = db.changesSince(latest);
    EXPECT_EQ(batch.latest, latest);
    EXPECT_TRUE(batch.changed.empty());
    EXPECT_FALSE(batch.truncated);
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
    // An index row that does not follow its document, as a client could write one then.
    owner->runUnprepared("UPDATE zorvanta.field_index SET key = $1 WHERE id = $2 AND field = 'walletBalance'",
                         {pg::bytea(sortKey(Value(0))), pg::text(other)});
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
    // A function the first version had not, over the index made again from the documents.
    const AggregateResult everyone = db.aggregate(Query("users"), {"walletBalance"});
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
