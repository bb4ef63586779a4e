#pragma once

// Where e-mail and password accounts are kept. Only hashes are stored: the
// argon2id hash of the password and a hash of each session token.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "value.h"

namespace cloud {

struct AccountRecord {
    std::string uid;
    std::string email;         // as given at creation, trimmed
    std::string emailKey;      // trimmed and lower-cased: what look-ups compare
    std::string passwordHash;  // crypto_pwhash_str output
    Timestamp createdAt;
};

// The outcome of a sign-in that the store checked itself.
struct CheckedSignIn {
    std::string outcome;  // "ok", "too-many-requests", "user-not-found" or "wrong-password"
    std::string uid;      // the account's, when "ok"
    std::string email;
};

class AccountStore {
public:
    virtual ~AccountStore() = default;

    // Fails with "already-exists" when the e-mail key is taken.
    virtual void insertAccount(const AccountRecord& account) = 0;
    virtual std::optional<AccountRecord> findByEmailKey(const std::string& emailKey) = 0;
    virtual std::optional<AccountRecord> findByUid(const std::string& uid) = 0;
    // Removes the account and its sessions.
    virtual void deleteAccount(const std::string& uid) = 0;

    virtual void insertSession(const std::string& tokenHash, const std::string& uid, Timestamp at) = 0;
    virtual std::optional<std::string> sessionUid(const std::string& tokenHash) = 0;
    virtual void deleteSession(const std::string& tokenHash) = 0;

    // Failed sign-ins per address, for refusing guessing.
    virtual void recordFailedSignIn(const std::string& emailKey, Timestamp at) = 0;
    virtual int countFailedSignIns(const std::string& emailKey, Timestamp since) = 0;
    virtual void clearFailedSignIns(const std::string& emailKey) = 0;

    // Counts the failures of the `window` before `at` and, while there are fewer than
    // `limit`, records one more at `at`, as one step: parallel attempts cannot all pass the
    // count before any of them is recorded. Returns false, recording nothing, at the limit.
    // A sign-in takes its attempt this way before the password is checked and clears the
    // failures when it succeeds. This default is two steps; a backend that can, does it
    // atomically (and may leave out failures stamped by a clock that disagrees with `at`).
    virtual bool admitSignInAttempt(const std::string& emailKey, Timestamp at, std::chrono::microseconds window, int limit) {
        if (countFailedSignIns(emailKey, Timestamp{at.micros - window.count()}) >= limit) return false;
        recordFailedSignIn(emailKey, at);
        return true;
    }

    // A store shared with programs it cannot trust (a server) checks passwords itself and
    // answers true here. The program then never sees a stored password hash: it asks for
    // the hash's settings and salt, computes its proof from the password with them, and
    // signs in with `signInWithProof`. Such a store also keeps sessions under hashes it
    // makes itself: insertSession, sessionUid and deleteSession take the session token
    // itself, not its hash.
    [[nodiscard]] virtual bool checksPasswords() const { return false; }
    // Such a store keys addresses itself: these take the trimmed address as typed.
    // "$argon2id$v=19$m=..,t=..,p=..$SALT" of the account the address signs in to, if any.
    virtual std::optional<std::string> passwordSettings(const std::string& /*email*/) { return std::nullopt; }
    // As one step: counts the attempt against the address (refusing at `limit` failures since
    // `windowMicros` ago), compares `proof`, clears the count on success and, given a
    // session token, starts that session; the store then acts for that account.
    virtual CheckedSignIn signInWithProof(const std::string& /*email*/, const std::string& /*proof*/, const std::string* /*sessionToken*/,
                                          std::int64_t /*windowMicros*/, int /*limit*/) {
        return {"user-not-found", {}, {}};
    }
};

}  // namespace cloud
