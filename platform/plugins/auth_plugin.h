#pragma once

namespace engine {
class PluginRegistrar;
}

namespace plugins {

// Channel "zorvanta/auth": currentUser, signIn, createAccount, signOut and
// deleteCurrentUser. Passwords arrive only to be checked or hashed; they are
// never logged or kept.
inline constexpr const char* kAuthChannel = "zorvanta/auth";

void AuthPluginRegister(engine::PluginRegistrar& registrar);

}  // namespace plugins
