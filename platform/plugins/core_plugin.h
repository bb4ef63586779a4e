#pragma once

namespace engine {
class PluginRegistrar;
}

namespace plugins {

// Channel "zorvanta/core": "initializeApp" opens the store named by the deployment
// settings and answers with the signed-in account and the deployment values.
inline constexpr const char* kCoreChannel = "zorvanta/core";

void CorePluginRegister(engine::PluginRegistrar& registrar);

}  // namespace plugins
