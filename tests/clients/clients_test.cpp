// The module's clients against the host's real plug-ins, over the messenger, on a
// temporary store.

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <fstream>

#include "auth_client.h"
#include "auth_service.h"
#include "database_client.h"
#include "plugin_host.h"
#include "run_task.h"
#include "temp_dir.h"
#include "test_store.h"
#include "wait.h"

using namespace clients;

namespace {

// Each test gets a fresh temporary folder and, on the server suite, its own database. The plug-ins
// start in SetUp and stop in TearDown. TearDown also clears the signed-in user that the Auth
// singleton keeps, so no sign-in carries over into the next test.
class ClientsTest : public ::testing::Test, protected harness::PluginHost {
protected:
    // Holds the file store, the config folder and whatever the plug-ins are started on.
    TempDir dir;
    std::optional<TestStore> server;  // the test's database when the suite runs on the server
    // Filled only when server is engaged; storeLocation returns it from then on instead of the
    // file path.
    std::string programUri;           // the server's store as the programs' role reaches it

    // On the server the plug-ins connect as the programs' role, as the app does.
    [[nodiscard]] std::string storeLocation() const { return server ? programUri : (dir.path() / "store.db").string(); }

    // The store location and config folder go into the environment before the plug-ins start. The
    // sign-in test checks that initialisation reports this same location back.
    void SetUp() override {
        if (pluginSuiteBackend() == StoreKind::Postgres) {
            // GTEST_SKIP returns from SetUp, so nothing below runs and the test is skipped rather
            // than failed.
            if (!testServerUri()) GTEST_SKIP() << kNoTestServer;
            server.emplace(StoreKind::Postgres);
            programUri = server->prepareForPrograms();
        }
        ::setenv("ZORVANTA_STORE", storeLocation().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        // Starts the host's plug-ins on the temporary folder.
        startPlugins(dir.path());
    }
    void TearDown() override {
        // Plug-ins are stopped first, then the client-side user is cleared; restore(nullopt)
        // empties the current user.
        stopPlugins();
        Auth::instance().restore(std::nullopt);
    }

    // Runs a task to completion through runTask and hands back its value; a cloud::Error thrown
    // inside reaches the caller, which errorCode relies on.
    template <class T>
    T await(QCoro::Task<T> task) {
        return runTask(std::move(task));
    }
    // Overload for tasks with no value.
    void await(QCoro::Task<> task) { runTask(std::move(task)); }

    // Initialises the app with an administrator signed in, who may write every player's
    // document and the withdrawal records: the calls these tests make. The list of
    // administrators and their accounts are the console's, so they are written through a
    // handle of the tests' own.
    void initializeAsAdministrator() {
        // Initialisation has to come first: before it, every call fails with failed-precondition.
        await(App::initializeApp());
        // On the server this opens the test database's own location rather than the programs' URI,
        // so these writes are made outside the role the plug-ins use.
        const auto console = cloud::openStore(server ? server->location() : storeLocation());
        // The admin record and the account both exist before the sign-in below; signing in first
        // would fail with user-not-found.
        console->database().commit({cloud::Write::set({"admin", "a1"}, {{"email", Value("admin@example.com")}})});
        cloud::createAccount(console->accounts(), "admin@example.com", "secret1");
        await(Auth::instance().signInWithEmailAndPassword("admin@example.com", "secret1"));
    }

    // The code and message of a failed initialisation: what the start-up error page shows.
    std::pair<std::string, std::string> initialisationError() {
        // A successful initialisation returns the pair {"no error", ""}, so an expectation on the
        // code fails visibly instead of passing silently.
        try {
            await(App::initializeApp());
        } catch (const cloud::Error& e) {
            return {e.code(), e.message()};
        }
        return {"no error", ""};
    }
    // Only cloud::Error is turned into its code; any other exception propagates and fails the
    // test.
    std::string errorCode(QCoro::Task<> task) {
        try {
            runTask(std::move(task));
        } catch (const cloud::Error& e) {
            return e.code();
        }
        return "no error";
    }
};

// The lambda is invoked at once to produce the task. The get is refused before App::initializeApp
// has run.
TEST_F(ClientsTest, NothingWorksBeforeTheAppIsInitialised) {
    EXPECT_EQ(errorCode([]() -> QCoro::Task<> { co_await Database::instance().collection("users").doc("x").get(); }()),
              cloud::code::kFailedPrecondition);
}

TEST_F(ClientsTest, AccountsSignInAndOutAndSurviveARestartOfTheApp) {
    const AppInfo info = await(App::initializeApp());
    // On the server suite this is the programs' URI, not the file path.
    EXPECT_EQ(info.store, storeLocation());
    EXPECT_FALSE(Auth::instance().currentUser());

    // Creating an account also signs it in, as the next check shows.
    const User user = await(Auth::instance().createUserWithEmailAndPassword("p@example.com", "secret1"));
    EXPECT_EQ(Auth::instance().currentUser()->uid, user.uid);

    // A new run: the account is restored before anything else happens.
    registrars.clear();
    Auth::instance().restore(std::nullopt);
    startPlugins(dir.path());
    await(App::initializeApp());
    ASSERT_TRUE(Auth::instance().currentUser());
    EXPECT_EQ(Auth::instance().currentUser()->uid, user.uid);

    await(Auth::instance().signOut());
    EXPECT_FALSE(Auth::instance().currentUser());
    // A wrong password and an unknown email give distinct codes.
    EXPECT_EQ(errorCode([]() -> QCoro::Task<> { co_await Auth::instance().signInWithEmailAndPassword("p@example.com", "wrong!"); }()),
              "wrong-password");
    EXPECT_EQ(errorCode([]() -> QCoro::Task<> { co_await Auth::instance().signInWithEmailAndPassword("q@example.com", "secret1"); }()),
              "user-not-found");
    await(Auth::instance().signInWithEmailAndPassword("P@example.com", "secret1"));
    EXPECT_EQ(Auth::instance().currentUser()->uid, user.uid);
}

TEST_F(ClientsTest, DocumentsQueriesAndErrorsAtTheAwait) {
    initializeAsAdministrator();
    auto users = Database::instance().collection("users");
    // Value(500) is an integer and Value(50.0) a double; the checks below show each keeps its kind
    // through the store.
    await(users.doc("u1").set({{"walletBalance", Value(500)}, {"depositRequest", Value(50.0)}}));
    await(users.doc("u2").set({{"walletBalance", Value(10.5)}, {"depositRequest", Value(0)}}));

    const auto s = await(users.doc("u1").get());
    ASSERT_TRUE(s.exists);
    EXPECT_TRUE(s.field("walletBalance")->isInteger());
    EXPECT_TRUE(s.field("depositRequest")->isDouble());

    // u2's depositRequest goes from 0 to 20, so both documents pass the filter. The integer 20 is
    // compared against the double 0.0.
    await(users.doc("u2").update({{"depositRequest", Value(20)}}));
    // With true the order is descending: u1 (50.0) comes before u2 (20).
    const auto pending = await(users.whereGreaterThan("depositRequest", Value(0.0)).orderBy("depositRequest", true).get());
    ASSERT_EQ(pending.docs.size(), 2u);
    EXPECT_EQ(pending.docs[0].id(), "u1");

    const auto added = await(Database::instance().collection("transactions").add({{"amount", Value(100.0)}}));
    // Generated ids are 20 characters long.
    EXPECT_EQ(added.id().size(), 20u);

    // The missing document is reported as not-found when the update is awaited.
    EXPECT_EQ(errorCode([users]() -> QCoro::Task<> {
                  Map change{{"a", Value(1)}};  // built before the co_await: GCC 12 cannot keep the list alive across it
                  co_await users.doc("ghost").update(std::move(change));
              }()),
              cloud::code::kNotFound);
    await(users.doc("u2").remove());
    // Reading a removed document gives a snapshot with exists false, not an error.
    EXPECT_FALSE(await(users.doc("u2").get()).exists);
}

TEST_F(ClientsTest, ListenersGetTheCurrentResultThenChangesUntilCancelled) {
    initializeAsAdministrator();
    auto users = Database::instance().collection("users");
    QObject context;
    std::vector<std::size_t> sizes;
    // The first delivery is the current result: 0 documents, since none has a withdrawalRequest
    // yet. Each matching change then brings a new delivery, sent to context.
    auto registration = users.whereGreaterThan("withdrawalRequest", Value(0.0)).listen(&context, [&](const QuerySnapshot& q) {
        sizes.push_back(q.docs.size());
    });
    ASSERT_TRUE(waitUntil([&] { return sizes.size() == 1; }));
    EXPECT_EQ(sizes[0], 0u);
    await(users.doc("u1").set({{"withdrawalRequest", Value(100)}}));
    ASSERT_TRUE(waitUntil([&] { return sizes.size() == 2; }));
    EXPECT_EQ(sizes[1], 1u);

    // After cancel, u2's 5.0 would match the filter. Waiting the full 100 ms on a predicate that
    // is never true gives any late delivery time to arrive, and the count must stay at 2.
    registration.cancel();
    await(users.doc("u2").set({{"withdrawalRequest", Value(5.0)}}));
    QCoreApplication::processEvents();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(sizes.size(), 2u);
}

TEST_F(ClientsTest, AChangeListenerIsToldOnlyWhatChangedWithTheWholeResultAtHand) {
    initializeAsAdministrator();
    auto users = Database::instance().collection("users");
    await(users.doc("a").set({{"walletBalance", Value(5)}}));
    await(users.doc("b").set({{"walletBalance", Value(9.5)}}));
    QObject context;
    std::vector<std::vector<std::string>> told;  // "type:id" per delivery
    std::vector<std::string> order;
    // Descending by walletBalance: b (9.5) comes before a (5). The callback keeps each delivery's
    // changes and rebuilds order from the whole result.
    auto registration = users.orderBy("walletBalance", true).listenChanges(&context, [&](const QueryChanges& c) {
        std::vector<std::string> d;
        // The type's integer form, as the expectations read it: 0 added, 1 modified, 2 removed.
        for (const auto& ch : c.docChanges()) d.push_back(std::to_string(static_cast<int>(ch.type)) + ":" + ch.document.id());
        told.push_back(d);
        order.clear();
        for (const auto& doc : c.docs()) order.push_back(doc.id());
    });
    ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told[0], (std::vector<std::string>{"0:b", "0:a"}));  // the first result in query order
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));

    // a becomes 20 and moves ahead of b's 9.5. Only a is reported as changed, yet the full order
    // is still at hand.
    await(users.doc("a").update({{"walletBalance", Value(20)}}));
    ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(told[1], (std::vector<std::string>{"1:a"}));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));

    // Removing b reports just "2:b" and leaves a alone in the result.
    await(users.doc("b").remove());
    ASSERT_TRUE(waitUntil([&] { return told.size() == 3; }));
    EXPECT_EQ(told[2], (std::vector<std::string>{"2:b"}));
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
}

TEST_F(ClientsTest, AggregationsAndPagesAfterADocumentThroughTheChannel) {
    initializeAsAdministrator();
    auto users = Database::instance().collection("users");
    // u0 to u6: odd i stores an integer, even i a double. depositRequest is i%3, giving
    // 0,1,2,0,1,2,0.
    for (int i = 0; i < 7; ++i)
        await(users.doc("u" + std::to_string(i))
                  .set({{"walletBalance", i % 2 ? Value(i) : Value(i * 1.0)}, {"depositRequest", Value(i % 3)}}));

    const auto all = await(users.aggregate({"walletBalance"}));
    EXPECT_EQ(all.count, 7);
    // The first sum belongs to the first field named. 0+1+…+6 = 21 across mixed integers and
    // doubles.
    EXPECT_DOUBLE_EQ(all.sums.at(0).total, 21.0);
    // Only i = 1, 2, 4 and 5 have depositRequest above 0, which gives 4.
    EXPECT_EQ(await(users.whereGreaterThan("depositRequest", Value(0.0)).aggregate()).count, 4);

    // Pages of 3 in descending balance: u6 u5 u4, then u3 u2 u1, then u0 alone.
    const auto page = users.orderBy("walletBalance", true).limit(3);
    const auto first = await(page.get());
    ASSERT_EQ(first.docs.size(), 3u);
    const auto second = await(page.startAfter(first.docs.back()).get());
    ASSERT_EQ(second.docs.size(), 3u);
    EXPECT_EQ(second.docs[0].id(), "u3");
    EXPECT_EQ(await(page.startAfter(second.docs.back()).get()).docs.size(), 1u);
}

TEST_F(ClientsTest, TransactionsRerunOnConflictAndAHandlerErrorWritesNothing) {
    initializeAsAdministrator();
    auto ref = Database::instance().collection("users").doc("u1");
    await(ref.set({{"walletBalance", Value(100.0)}}));

    int runs = 0;
    // First run: it reads 100, then the rival sets 150 outside the transaction, and committing 110
    // conflicts. The rerun reads 150 and writes 160, which makes runs 2.
    const double result = await(Database::instance().runTransaction<double>([&, ref](Transaction& tx) -> QCoro::Task<double> {
        const auto s = co_await tx.get(ref);
        Map rival{{"walletBalance", Value(150.0)}};
        // Only on the first run, so the second run can commit.
        if (++runs == 1) co_await ref.update(std::move(rival));  // a rival write lands meanwhile
        const double balance = s.field("walletBalance")->asNumber() + 10.0;
        tx.update(ref, {{"walletBalance", Value(balance)}});
        co_return balance;
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_DOUBLE_EQ(result, 160.0);
    EXPECT_DOUBLE_EQ(await(ref.get()).field("walletBalance")->asDouble(), 160.0);

    // The handler stages an update and then throws. The handler's own code comes out, and the
    // balance below stays at 160, so the staged write was dropped.
    EXPECT_EQ(errorCode(Database::instance().runTransaction([ref](Transaction& tx) -> QCoro::Task<> {
                  co_await tx.get(ref);
                  tx.update(ref, {{"walletBalance", Value(0.0)}});
                  throw cloud::Error(cloud::code::kNotFound, "User document not found");
              })),
              cloud::code::kNotFound);
    EXPECT_DOUBLE_EQ(await(ref.get()).field("walletBalance")->asDouble(), 160.0);
}

TEST_F(ClientsTest, ADamagedStoreIsReportedByInitialisation) {
    const auto bad = dir.path() / "bad.db";
    // 4096 bytes of 'x' are not a readable store. Initialisation must report data-loss with the
    // file's path in the message.
    std::ofstream(bad) << std::string(4096, 'x');
    ::setenv("ZORVANTA_STORE", bad.c_str(), 1);
    const auto [code, message] = initialisationError();
    EXPECT_EQ(code, cloud::code::kDataLoss);
    EXPECT_NE(message.find(bad.string()), std::string::npos) << message;
}

// What the start-up error page shows when the server cannot be used: the reason the
// operator has to mend, without the password.
TEST_F(ClientsTest, AServerThatCannotBeUsedIsReportedByInitialisationWithItsReason) {
    // Every case needs a running server and the test database's name.
    if (!server) GTEST_SKIP() << "for the server suite";
    struct Case {
        const char* what;
        std::string location;
        const char* password;  // PGPASSWORD, which libpq prefers to the password file; null: none
        const char* says;
        std::string refusal, undo;  // SQL of the server's side that refuses the role after its password, and its undoing
    };
    // Quoted so the database name is used as it stands in GRANT and REVOKE.
    const std::string db = "DATABASE \"" + server->databaseName() + "\"";
    const Case cases[] = {
        {"closed port", "postgresql://postgres@127.0.0.1:1/zorvanta?connect_timeout=2", nullptr, "cannot be reached", {}, {}},
        {"wrong password", storeLocation(), "not-the-password", "refused the password of its role", {}, {}},
        {"no password for the role",
         testServerUriFor(server->databaseName(), "zorvanta_nobody"),
         nullptr,
         "needs a password for its role",
         {},
         {}},
        {"no right to connect", storeLocation(), nullptr, "accepted the password of its role but does not let it connect to the database",
         "REVOKE CONNECT ON " + db + " FROM PUBLIC", "GRANT CONNECT ON " + db + " TO PUBLIC"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case it came from.
        SCOPED_TRACE(c.what);
        ::setenv("ZORVANTA_STORE", c.location.c_str(), 1);
        // PGPASSWORD is set only for cases that give one and unset after each, so it never reaches
        // a later case.
        if (c.password) ::setenv("PGPASSWORD", c.password, 1);
        // The refusal is applied just for this attempt and undone before the checks. An
        // expectation failing therefore cannot leave the database closed to the role.
        if (!c.refusal.empty()) server->superuserExec(c.refusal);
        const auto [code, message] = initialisationError();
        if (!c.undo.empty()) server->superuserExec(c.undo);
        ::unsetenv("PGPASSWORD");
        EXPECT_EQ(code, cloud::code::kUnavailable);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        if (c.password) {
            // The message must not repeat the password it was given.
            EXPECT_EQ(message.find(c.password), std::string::npos) << message;
        }
    }
}

TEST_F(ClientsTest, TheUnansweredPerformanceSwitchIsHarmless) {
    // Called without an await, the switch must not throw, though nothing answers it; a direct call
    // on its channel gives not-implemented.
    setPerformanceCollectionEnabled(true);
    EXPECT_EQ(errorCode([]() -> QCoro::Task<> { co_await callChannel("zorvanta/performance", "setPerformanceCollectionEnabled"); }()),
              "not-implemented");
}

}  // namespace
