/*
 * Serves the auth channel. Each call checks that the cloud app exists, then hands the work to the
 * app's accounts thread. There, perform dispatches on the method name, and its value or a
 * cloud::Error becomes the reply. An unknown method throws a not-implemented error, which the
 * handler turns back into a notImplemented answer.
 */
#include "auth_plugin.h"

#include "cloud_app.h"
#include "error.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "user_message.h"
#include "wire_format.h"

namespace plugins {
namespace {

using cloud::Value;

Value currentUserValue(cloud::AuthService& auth) {
    const auto user = auth.currentUser();
    // With no signed-in user, the answer is an empty value.
    return user ? userValue(*user) : Value();
}

// Runs on the accounts thread: hashing and checking passwords takes tens of
// milliseconds and touches the disk.
Value perform(cloud::AuthService& auth, const std::string& method, const Value& args) {
    if (method == "currentUser") return currentUserValue(auth);
    if (method == "signIn") return userValue(auth.signIn(cloud::wire::textField(args, "email"), cloud::wire::textField(args, "password")));
    if (method == "createAccount")
        return userValue(auth.createAccount(cloud::wire::textField(args, "email"), cloud::wire::textField(args, "password")));
    if (method == "signOut") {
        auth.signOut();
        return Value();
    }
    if (method == "deleteCurrentUser") {
        auth.deleteCurrentUser();
        return Value();
    }
    // This code goes through the same catch as real errors and is turned into notImplemented
    // there.
    throw cloud::Error("not-implemented", method);
}

}  // namespace

void AuthPluginRegister(engine::PluginRegistrar& registrar) {
    registrar.messenger().setMethodHandler(kAuthChannel, [](const std::string& method, const Value& args, engine::MethodResult result) {
        auto app = CloudApp::current();
        if (!app) {
            result.error(cloud::code::kFailedPrecondition, kNoAppMessage);
            return;
        }
        // The lambda copies the app pointer, so the app stays alive until the queued call has
        // answered.
        app->accountsThread().start([app, method, args, result] {
            try {
                result.success(perform(app->accounts(), method, args));
            } catch (const cloud::Error& e) {
                if (e.code() == "not-implemented")
                    result.notImplemented();
                else
                    result.error(e.code(), e.message());
            }
        });
    });
}

}  // namespace plugins
