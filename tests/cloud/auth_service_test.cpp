// Accounts: creation, sign-in and its refusals, sessions that survive a restart.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "auth_service.h"
#include "error.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "test_store.h"

using namespace cloud;

namespace {

// Fixture shared by every test in this file, run once per store kind. Members initialise in
// declaration order, so the temporary directory exists before the session path is built inside it,
// and the store exists before the backend is opened from it. The backend is destroyed before the
// store.
class AuthTest : public StoreKindTest {
protected:
    TempDir dir;
    TestStore store{runnable(GetParam())};
    std::unique_ptr<StoreBackend> backend = store.open();
    // The session file lives under a "config" subdirectory of the test's own directory, so no test
    // touches another's session. Tests check that it is written with mode 0600 and removed on
    // sign-out.
    std::filesystem::path session = dir.path() / "config" / "session";

    // Each call builds a fresh service over the same account store and session file. Building a
    // second one is how the tests model a program restart.
    AuthService service() { return AuthService(backend->accounts(), session); }

    // An account as an earlier version stored it, under `key`, with the password "secret1".
    AccountRecord olderAccount(AuthService& auth, const std::string& uid, const std::string& email, const std::string& key) {
        // A real account is created only so that its stored record carries a genuine hash of
        // "secret1". The copy made from it then verifies with that password without the test
        // hashing anything itself. createAccount also signs in, hence the signOut before the
        // record is read.
        const auto probe = auth.createAccount("probe@example.com", "secret1");
        auth.signOut();
        AccountRecord older = *backend->accounts().findByUid(probe.uid);
        // The probe is deleted before the copy goes back in, so its address stays free and its uid
        // is not left alongside the new one.
        backend->accounts().deleteAccount(probe.uid);
        older.uid = uid;
        older.email = email;
        older.emailKey = key;
        // Inserting directly bypasses createAccount, so the stored key is exactly the `key`
        // argument and not one the service computes from the address.
        backend->accounts().insertAccount(older);
        return older;
    }
};

// Runs `f` and returns the code of the Error it throws, or "no error" if it returns normally.
// Exceptions of any other type are not caught and fail the test.
std::string codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return "no error";
}

TEST_P(AuthTest, CreateAccountSignsInWithA28CharacterUid) {
    auto auth = service();
    // With no session file yet, a new service has no current user.
    EXPECT_FALSE(auth.currentUser());
    const auto user = auth.createAccount("  Player@Example.com ", "secret1");
    EXPECT_EQ(user.uid.size(), 28u);
    for (char c : user.uid) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    // The stored address is trimmed of surrounding spaces but keeps its capitals.
    EXPECT_EQ(user.email, "Player@Example.com");
    EXPECT_EQ(auth.currentUser(), user);
}

TEST_P(AuthTest, RefusalsCarryTheirCodes) {
    auto auth = service();
    auth.createAccount("taken@example.com", "secret1");
    // Signing out first keeps a signed-in user from influencing the sign-in cases below.
    auth.signOut();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* code;
    } cases[] = {
        {"bad address", [&] { auth.createAccount("not-an-address", "secret1"); }, authcode::kInvalidEmail},
        {"address without domain dot", [&] { auth.createAccount("a@b", "secret1"); }, authcode::kInvalidEmail},
        {"five characters", [&] { auth.createAccount("new@example.com", "12345"); }, authcode::kWeakPassword},
        {"taken, other case", [&] { auth.createAccount("TAKEN@example.com ", "secret1"); }, authcode::kEmailAlreadyInUse},
        {"unknown address", [&] { auth.signIn("nobody@example.com", "secret1"); }, authcode::kUserNotFound},
        {"wrong password", [&] { auth.signIn("taken@example.com", "secret2"); }, authcode::kWrongPassword},
        {"sign-in with bad address", [&] { auth.signIn("nope", "secret1"); }, authcode::kInvalidEmail},
    };
    // Each case's name is streamed into its failure message so a wrong code points at its row.
    // After all the refusals, none of them may have left a user signed in.
    for (const auto& c : cases) EXPECT_EQ(codeOf(c.call), c.code) << c.name;
    EXPECT_FALSE(auth.currentUser());
    // This is the boundary against the "five characters" row: five are refused as weak, six are
    // accepted.
    EXPECT_NO_THROW(auth.createAccount("new@example.com", "123456"));  // six characters are enough
}

TEST_P(AuthTest, SignInIsCaseInsensitiveOnTheAddress) {
    auto auth = service();
    const auto created = auth.createAccount("Mixed@Example.com", "secret1");
    auth.signOut();
    // The address differs in both its local part and its domain, and has a leading space. It still
    // resolves to the same uid.
    EXPECT_EQ(auth.signIn(" mixed@EXAMPLE.com", "secret1").uid, created.uid);
}

// The rows cover Cyrillic, Greek and Latin with accents. The German row needs a fold that turns
// one letter into two, so plain per-character lower-casing would not match it.
TEST_P(AuthTest, AddressesCompareWithoutCaseInEveryScript) {
    const struct {
        const char* registered;
        const char* typed;
    } cases[] = {
        {"иван@пример.рф", "ИВАН@пример.рф"},
        {"ΣΟΦΙΑ@example.gr", "σοφια@example.gr"},
        {"straße@example.de", "STRASSE@example.de"},
        {"ÉLODIE@exemple.fr", "élodie@EXEMPLE.fr"},
    };
    auto auth = service();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registered);
        const auto created = auth.createAccount(c.registered, "secret1");
        // Only the lookup key is folded; the address returned to the caller is stored as typed.
        EXPECT_EQ(created.email, c.registered);  // kept as typed
        auth.signOut();
        EXPECT_EQ(auth.signIn(c.typed, "secret1").uid, created.uid);
        auth.signOut();
        // The other spelling maps to the same key, so registering it collides with the account
        // just made.
        EXPECT_EQ(codeOf([&] { auth.createAccount(c.typed, "secret2"); }), authcode::kEmailAlreadyInUse);
    }
}

// The stored key lower-cases only the ASCII letters and leaves the Cyrillic capital as is. Both
// sign-in and the duplicate check must still reach a record keyed that way.
TEST_P(AuthTest, AccountsStoredUnderTheOlderAsciiKeyStillSignIn) {
    auto auth = service();
    // As an earlier version stored it: only the ASCII letters lower-cased.
    const AccountRecord older = olderAccount(auth, "olderAccount0000000000000000", "Иван@Example.рф", "Иван@example.рф");
    EXPECT_EQ(auth.signIn("Иван@Example.рф", "secret1").uid, older.uid);
    auth.signOut();
    EXPECT_EQ(codeOf([&] { auth.createAccount("Иван@example.рф", "secret2"); }), authcode::kEmailAlreadyInUse);
}

TEST_P(AuthTest, RepeatedFailuresAreRefusedForAWhile) {
    // The first policy field is the failure count that triggers a lock (read later as
    // maxFailures); the second is the window those failures are counted in.
    auto auth = AuthService(backend->accounts(), session, SignInPolicy{3, std::chrono::minutes(15)});
    auth.createAccount("p@example.com", "secret1");
    auth.signOut();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(codeOf([&] { auth.signIn("p@example.com", "wrong!"); }), authcode::kWrongPassword);
    // Now even the right password is refused, for this address only.
    EXPECT_EQ(codeOf([&] { auth.signIn("p@example.com", "secret1"); }), authcode::kTooManyRequests);
    EXPECT_EQ(codeOf([&] { auth.signIn("other@example.com", "secret1"); }), authcode::kUserNotFound);
    // A window that has passed counts nothing.
    auto later = AuthService(backend->accounts(), session, SignInPolicy{3, std::chrono::minutes(0)});
    EXPECT_NO_THROW(later.signIn("p@example.com", "secret1"));
}

// The embedded store's programs each bring their own clock. One a day ahead (or behind)
// neither erases the failures the others recorded nor locks an address for a day.
TEST_P(AuthTest, NoProgramsClockDecidesAnothersLockout) {
    // The store kinds not skipped here take each program's time from the clock the policy
    // supplies.
    if (GetParam() == StoreKind::Postgres) GTEST_SKIP() << "a server store counts by the server's clock";
    const auto base = std::chrono::system_clock::now();
    // Builds a policy of five failures in fifteen minutes whose clock returns base plus `offset`,
    // in microseconds since the epoch. Each skewed policy stands in for a separate program.
    const auto clockAt = [&](std::chrono::minutes offset) {
        return SignInPolicy{
            5, std::chrono::minutes(15),
            [=] { return Timestamp{std::chrono::duration_cast<std::chrono::microseconds>((base + offset).time_since_epoch()).count()}; }};
    };
    const auto attempt = [&](const SignInPolicy& policy, const char* email, const char* password) {
        // Calls verifyCredentials directly, so no session file is read or written and only the
        // failure counting is exercised.
        return codeOf([&] { verifyCredentials(backend->accounts(), email, password, policy); });
    };
    const SignInPolicy right = clockAt(std::chrono::minutes(0));
    // Twenty-five hours either way puts the skewed clock well outside the fifteen-minute window,
    // in the future and then in the past.
    for (const auto skew : {std::chrono::minutes(25 * 60), std::chrono::minutes(-25 * 60)}) {
        SCOPED_TRACE(skew.count());
        // The addresses include the skew so the two loop passes keep separate failure counts.
        const std::string victim = "v" + std::to_string(skew.count()) + "@example.com";
        const std::string other = "o" + std::to_string(skew.count()) + "@example.com";
        createAccount(backend->accounts(), victim, "secret1");
        createAccount(backend->accounts(), other, "secret1");
        const SignInPolicy skewed = clockAt(skew);
        // Four failures on the right clock; the skewed program's failures, on this address and
        // another, erase none of them: the fifth locks the address.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(attempt(right, victim.c_str(), "wrong!"), authcode::kWrongPassword);
        EXPECT_EQ(attempt(skewed, victim.c_str(), "wrong!"), authcode::kWrongPassword);
        EXPECT_EQ(attempt(skewed, other.c_str(), "wrong!"), authcode::kWrongPassword);
        EXPECT_EQ(attempt(right, victim.c_str(), "wrong!"), authcode::kWrongPassword);
        // Trace: five failures were recorded on the right clock (four, then one more), so even the
        // right password is refused. The skewed failures in between did not reset that count.
        EXPECT_EQ(attempt(right, victim.c_str(), "secret1"), authcode::kTooManyRequests);
        // Five skewed failures lock the skewed program out, not the address for a day.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(attempt(skewed, other.c_str(), "wrong!"), authcode::kWrongPassword);
        // The skewed program has now recorded five failures on `other` and locks itself out. The
        // right clock still sees no lock on that address.
        EXPECT_EQ(attempt(skewed, other.c_str(), "secret1"), authcode::kTooManyRequests);
        EXPECT_EQ(attempt(right, other.c_str(), "secret1"), "no error");
        // The right clock's lockout ends after its fifteen minutes.
        EXPECT_EQ(attempt(clockAt(std::chrono::minutes(16)), victim.c_str(), "secret1"), "no error");
    }
}

// Under a locale whose lower case of 'I' is not 'i' (Turkish), an account an earlier version
// keyed with ASCII lower case is still found, and its address is not registered twice.
TEST_P(AuthTest, AddressesAreKeyedTheSameInEveryLocale) {
    TempDir locales;
    // The Turkish locale is compiled into a temporary directory with localedef. If that command
    // fails, the test is skipped rather than failed.
    const std::string build = "localedef -i tr_TR -f UTF-8 '" + locales.path().string() + "/tr_TR.UTF-8' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) GTEST_SKIP() << "no Turkish locale can be made here (localedef)";
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    const bool turkish = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    // Declared before the assertions so that locale and environment are restored at scope exit,
    // even when an ASSERT returns early.
    struct Restore {
        ~Restore() {
            std::setlocale(LC_ALL, "C");
            ::unsetenv("LOCPATH");
        }
    } restore;
    ASSERT_TRUE(turkish);
    // Confirms the locale really took effect. Under it, the C library's tolower leaves ASCII 'I'
    // as it is.
    ASSERT_EQ(std::tolower('I'), 'I');  // what a locale-dependent key would have done
    auto auth = service();
    // Keyed as an earlier version did in the C locale.
    const AccountRecord older = olderAccount(auth, "olderAccountTurkish000000000", "ŞIK.Ivan@Example.com", "Şik.ivan@example.com");
    EXPECT_EQ(auth.signIn("ŞIK.Ivan@Example.com", "secret1").uid, older.uid);
    auth.signOut();
    EXPECT_EQ(codeOf([&] { auth.createAccount("ŞIK.Ivan@Example.com", "secret2"); }), authcode::kEmailAlreadyInUse);
    // emailKey trims spaces and tabs and lower-cases the non-ASCII capital too. Even under this
    // locale, ASCII 'I' still becomes 'i'.
    EXPECT_EQ(emailKey(" ŞIK@Example.com\t"), "şik@example.com");
}

// Parallel guesses cannot all pass the count before any of them is recorded: two
// store handles, eight threads each, sixteen wrong passwords on a fresh account.
TEST_P(AuthTest, TheLockoutHoldsUnderParallelAttempts) {
    createAccount(backend->accounts(), "p@example.com", "secret1");
    // A second handle on the same store, so the count must hold across handles and not only within
    // one.
    auto second = store.open();
    // A default-constructed policy allows five failures in fifteen minutes, as the comment states.
    const SignInPolicy policy;  // five failures in fifteen minutes
    std::atomic<int> wrong{0}, refused{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            // Odd-numbered threads use the second handle and even-numbered ones the first.
            AccountStore& store = (i % 2 ? second : backend)->accounts();
            const std::string c = codeOf([&] { verifyCredentials(store, "p@example.com", "wrong!", policy); });
            (c == authcode::kWrongPassword ? wrong : c == authcode::kTooManyRequests ? refused : other)++;
        });
    for (auto& t : threads) t.join();
    // Exactly maxFailures attempts may be answered as wrong passwords. With the default five, the
    // other eleven of the sixteen must be refused.
    EXPECT_EQ(wrong.load(), policy.maxFailures);
    EXPECT_EQ(refused.load(), 16 - policy.maxFailures);
    EXPECT_EQ(other.load(), 0);
    // Once locked, even the right password is refused.
    EXPECT_EQ(codeOf([&] { verifyCredentials(backend->accounts(), "p@example.com", "secret1", policy); }), authcode::kTooManyRequests);
}

TEST_P(AuthTest, TheSessionSurvivesARestartAndSignOutEndsIt) {
    AuthUser user;
    {
        auto auth = service();
        user = auth.createAccount("p@example.com", "secret1");
    }
    struct stat st {};
    ASSERT_EQ(::stat(session.c_str(), &st), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        auto restarted = service();
        EXPECT_EQ(restarted.currentUser(), user);
        restarted.signOut();
        EXPECT_FALSE(restarted.currentUser());
        // Signing out deletes the session file, not just the in-memory user.
        EXPECT_FALSE(std::filesystem::exists(session));
    }
    // A third service, started after sign-out, restores nobody.
    EXPECT_FALSE(service().currentUser());
}

TEST_P(AuthTest, ACopiedTokenIsUselessAfterSignOut) {
    auto auth = service();
    auth.createAccount("p@example.com", "secret1");
    const auto copy = dir.path() / "copy";
    // The session file is copied aside before sign-out so the same token can be put back
    // afterwards.
    std::filesystem::copy_file(session, copy);
    auth.signOut();
    // Makes sure the directory exists so the token can be copied back, whatever sign-out removed.
    std::filesystem::create_directories(session.parent_path());
    std::filesystem::copy_file(copy, session);
    EXPECT_FALSE(service().currentUser());  // the store no longer knows the token
}

TEST_P(AuthTest, DeletingTheCurrentUserFreesTheAddress) {
    auto auth = service();
    auth.createAccount("p@example.com", "secret1");
    // Deleting the current user also signs them out.
    auth.deleteCurrentUser();
    EXPECT_FALSE(auth.currentUser());
    // Once the account is gone, its address signs in as unknown and can be registered again.
    EXPECT_EQ(codeOf([&] { auth.signIn("p@example.com", "secret1"); }), authcode::kUserNotFound);
    EXPECT_NO_THROW(auth.createAccount("p@example.com", "secret2"));
}

TEST_P(AuthTest, NeitherThePasswordNorTheTokenIsStoredInTheClear) {
    std::string token;
    {
        auto auth = service();
        auth.createAccount("p@example.com", "PlainTextSecret42");
        // The token is taken as the first whitespace-delimited word of the session file.
        std::ifstream(session) >> token;
    }
    // Dropping the only backend closes the store, so everything it holds is written out before the
    // bytes are read.
    backend.reset();  // flush everything into the files
    std::string bytes;
    if (GetParam() == StoreKind::Postgres) {
        // For the server store, the account and session rows are read back as text through a
        // superuser connection.
        bytes = store.superuserText("SELECT a::text FROM zorvanta.accounts a UNION ALL SELECT s::text FROM zorvanta.sessions s");
    } else {
        // For the embedded store, the database file and its "-wal" file are searched together,
        // since recent writes may sit in either.
        for (const auto* suffix : {"", "-wal"}) {
            std::ifstream in(store.location() + suffix, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), {});
        }
    }
    // A non-empty dump keeps the "not found" checks below from passing vacuously.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("PlainTextSecret42"), std::string::npos);
    EXPECT_EQ(bytes.find(token), std::string::npos);
    // The password must be present as an argon2id hash string, which carries this prefix.
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
}

// An account store whose every call fails as an unreachable store does.
class UnreachableAccounts final : public AccountStore {
    // Every override calls this. [[noreturn]] lets the overrides with non-void results end without
    // a return statement.
    [[noreturn]] static void down() { throw Error(code::kUnavailable, "The store is busy"); }

public:
    void insertAccount(const AccountRecord&) override { down(); }
    std::optional<AccountRecord> findByEmailKey(const std::string&) override { down(); }
    std::optional<AccountRecord> findByUid(const std::string&) override { down(); }
    void deleteAccount(const std::string&) override { down(); }
    void insertSession(const std::string&, const std::string&, Timestamp) override { down(); }
    std::optional<std::string> sessionUid(const std::string&) override { down(); }
    void deleteSession(const std::string&) override { down(); }
    void recordFailedSignIn(const std::string&, Timestamp) override { down(); }
    int countFailedSignIns(const std::string&, Timestamp) override { down(); }
    void clearFailedSignIns(const std::string&) override { down(); }
};

// A store that fails with kUnavailable surfaces to callers as kNetworkRequestFailed, for both
// sign-in and account creation.
TEST_P(AuthTest, AnUnreachableStoreIsANetworkFailure) {
    UnreachableAccounts down;
    AuthService auth(down, session);  // restoring quietly finds nobody
    EXPECT_FALSE(auth.currentUser());
    EXPECT_EQ(codeOf([&] { auth.signIn("p@example.com", "secret1"); }), authcode::kNetworkRequestFailed);
    EXPECT_EQ(codeOf([&] { auth.createAccount("p@example.com", "secret1"); }), authcode::kNetworkRequestFailed);
}

STORE_BACKENDS(AuthTest);

}  // namespace
