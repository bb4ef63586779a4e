#pragma once

// E-mail and password accounts on top of an AccountStore, and the signed-in
// account of this user, which survives a restart through a session token file.
// Failures are cloud::Error with the codes below.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account_store.h"

namespace cloud {

namespace authcode {
inline constexpr const char* kInvalidEmail = "invalid-email";
inline constexpr const char* kEmailAlreadyInUse = "email-already-in-use";
inline constexpr const char* kWeakPassword = "weak-password";
inline constexpr const char* kUserNotFound = "user-not-found";
inline constexpr const char* kWrongPassword = "wrong-password";
inline constexpr const char* kTooManyRequests = "too-many-requests";
inline constexpr const char* kNetworkRequestFailed = "network-request-failed";
}  // namespace authcode

struct AuthUser {
    std::string uid;
    std::string email;
    friend bool operator==(const AuthUser&, const AuthUser&) = default;
};

struct SignInPolicy {
    int maxFailures = 5;              // failed attempts for one address ...
    std::chrono::minutes window{15};  // ... within this window refuse further attempts
    // This program's clock for the failures it records and counts (empty: the system's).
    // A store that checks passwords itself counts by its own clock.
    std::function<Timestamp()> clock{};
};

inline constexpr std::size_t kMinPasswordLength = 6;

// Trimmed and case-folded for every script: the form in which addresses are compared.
std::string emailKey(const std::string& email);

// Every character whose full case folding (emailKey's) is not itself, with what it folds
// to, both in UTF-8: a server store keys addresses with this table.
std::vector<std::pair<std::string, std::string>> caseFoldings();

// The checks account creation makes before it touches the store, for callers that
// want them early: invalid-email, then weak-password.
void checkEmailAddress(const std::string& email);
void checkNewAccount(const std::string& email, const std::string& password);

// Creates the account without signing anybody in (used by the maintenance console
// and by AuthService::createAccount).
AuthUser createAccount(AccountStore& store, const std::string& email, const std::string& password);

// Checks an address and password; counts failures and refuses after too many.
AuthUser verifyCredentials(AccountStore& store, const std::string& email, const std::string& password, const SignInPolicy& policy = {});

class AuthService {
public:
    // Restores the account signed in by an earlier run from `sessionFile`, if any.
    AuthService(AccountStore& store, std::filesystem::path sessionFile, SignInPolicy policy = {});

    // Answered at once, from memory.
    [[nodiscard]] std::optional<AuthUser> currentUser() const { return current_; }

    AuthUser createAccount(const std::string& email, const std::string& password);
    AuthUser signIn(const std::string& email, const std::string& password);
    // Afterwards there is no current user; the session token is gone from the file and the store.
    void signOut();
    // Deletes the signed-in account (and signs out); used to undo a registration whose
    // player record could not be written.
    void deleteCurrentUser();

private:
    void startSession(const AuthUser& user);
    // Writes the token file and makes `user` current; `storedKey` is what the store keeps
    // the session under (the token's hash, or the token for a store that hashes it itself).
    void keepSession(const std::string& token, const std::string& storedKey, const AuthUser& user);
    void restoreSession();

    AccountStore& store_;
    std::filesystem::path sessionFile_;
    SignInPolicy policy_;
    std::optional<AuthUser> current_;
    std::string tokenHash_;  // the session's key in the store
};

}  // namespace cloud
