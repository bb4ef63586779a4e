#pragma once

// The host's native plug-ins, registered with the engine in a fixed order, each
// under its own registration name.

#include <array>

namespace engine {
class PluginRegistry;
}

namespace host {

inline constexpr std::array<const char*, 6> kPluginRegistrationNames = {
    "ZorvantaAudioPlayerPlugin",   // audio player (plug-in library)
    "ZorvantaDatabasePlugin",      // cloud database (in the host)
    "ZorvantaFileSelectorPlugin",  // file dialog (plug-in library)
    "ZorvantaAuthPlugin",          // authentication (in the host)
    "ZorvantaCorePlugin",          // app initialisation (in the host)
    "ZorvantaUrlLauncherPlugin",   // URL launcher (plug-in library)
};

void AttachPlugins(engine::PluginRegistry& registry);

}  // namespace host
