/*
 * Asks the host's core channel to initialise the app, hands the restored account to Auth, and
 * keeps the reply's three text fields in a file-level AppInfo that info() returns.
 * setPerformanceCollectionEnabled sends its switch without waiting for an answer.
 */
#include "app_client.h"

#include "auth_client.h"
#include "channel_call.h"
#include "core_plugin.h"
#include "wire_format.h"

namespace clients {
namespace {
// Empty until the first successful initializeApp. A failed call throws at the co_await before the
// assignment, so the previous values stay.
AppInfo g_info;
}

QCoro::Task<AppInfo> App::initializeApp() {
    const cloud::Value reply = co_await callChannel(plugins::kCoreChannel, "initializeApp");
    const cloud::Value& user = cloud::wire::field(reply, "currentUser");
    // A null currentUser clears Auth's user. Otherwise its uid and email become the current user
    // before the info fields are read.
    Auth::instance().restore(user.isNull()
                                 ? std::nullopt
                                 : std::optional<User>(User{cloud::wire::textField(user, "uid"), cloud::wire::textField(user, "email")}));
    AppInfo info{cloud::wire::textField(reply, "supportEmail"), cloud::wire::textField(reply, "upiPayee"),
                 cloud::wire::textField(reply, "store")};
    g_info = info;
    // A local, never the global: QCoro's return_value moves from any lvalue it is given.
    co_return info;
}

const AppInfo& App::info() { return g_info; }

void setPerformanceCollectionEnabled(bool enabled) {
    sendAndForget("zorvanta/performance", "setPerformanceCollectionEnabled", cloud::Value(cloud::Map{{"enabled", cloud::Value(enabled)}}));
}

}  // namespace clients
