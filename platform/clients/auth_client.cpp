/*
 * Each Auth method sends one call on the authentication channel. Only when the reply arrives
 * without an error does it update the single cached user that currentUser() returns.
 */
#include "auth_client.h"

#include "auth_plugin.h"
#include "channel_call.h"
#include "wire_format.h"

namespace clients {
namespace {

// Reads only uid and email from a reply; any other fields are dropped.
User toUser(const cloud::Value& v) { return User{cloud::wire::textField(v, "uid"), cloud::wire::textField(v, "email")}; }

cloud::Value credentials(const std::string& email, const std::string& password) {
    return cloud::Value(cloud::Map{{"email", cloud::Value(email)}, {"password", cloud::Value(password)}});
}

}  // namespace

Auth& Auth::instance() {
    static Auth auth;
    return auth;
}

QCoro::Task<User> Auth::signInWithEmailAndPassword(const std::string& email, const std::string& password) {
    // current_ changes only after the co_await returns, so a failed sign-in throws and leaves the
    // previous user in place.
    const User user = toUser(co_await callChannel(plugins::kAuthChannel, "signIn", credentials(email, password)));
    current_ = user;
    co_return user;
}

QCoro::Task<User> Auth::createUserWithEmailAndPassword(const std::string& email, const std::string& password) {
    const User user = toUser(co_await callChannel(plugins::kAuthChannel, "createAccount", credentials(email, password)));
    current_ = user;
    co_return user;
}

QCoro::Task<> Auth::signOut() {
    co_await callChannel(plugins::kAuthChannel, "signOut");
    // Cleared only once the host confirmed the call; a failure keeps the old user, and
    // deleteCurrentUser follows the same rule.
    current_.reset();
}

QCoro::Task<> Auth::deleteCurrentUser() {
    co_await callChannel(plugins::kAuthChannel, "deleteCurrentUser");
    current_.reset();
}

}  // namespace clients
