#pragma once

// The module's accounts client: e-mail and password sign-in, account creation and
// sign-out through the host's authentication plug-in. The current user is known
// at once: app initialisation hands over the account restored from an earlier
// run, and every sign-in and sign-out keeps it up to date.

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace clients {

struct User {
    std::string uid;
    std::string email;
};

class Auth {
public:
    static Auth& instance();

    [[nodiscard]] std::optional<User> currentUser() const { return current_; }

    // Failures carry the service's codes ("user-not-found", "wrong-password",
    // "invalid-email", "too-many-requests", "network-request-failed", ...).
    QCoro::Task<User> signInWithEmailAndPassword(const std::string& email, const std::string& password);
    QCoro::Task<User> createUserWithEmailAndPassword(const std::string& email, const std::string& password);
    QCoro::Task<> signOut();
    // Removes the signed-in account altogether (and signs out).
    QCoro::Task<> deleteCurrentUser();

    // Set by app initialisation.
    void restore(std::optional<User> user) { current_ = std::move(user); }

private:
    std::optional<User> current_;
};

}  // namespace clients
