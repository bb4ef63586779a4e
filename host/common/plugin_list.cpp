/*
 * Registers each native plug-in with the engine's plug-in registry under its registration name.
 */
#include "plugin_list.h"

#include "audio_player_plugin.h"
#include "auth_plugin.h"
#include "core_plugin.h"
#include "database_plugin.h"
#include "file_selector_plugin.h"
#include "plugin_registrar.h"
#include "url_launcher_plugin.h"

namespace host {

void AttachPlugins(engine::PluginRegistry& registry) {
    using Register = void (*)(engine::PluginRegistrar&);
    static constexpr std::array<Register, 6> kRegister = {
        plugins::AudioPlayerPluginRegister, plugins::DatabasePluginRegister, plugins::FileSelectorPluginRegister,
        plugins::AuthPluginRegister,        plugins::CorePluginRegister,     plugins::UrlLauncherPluginRegister,
    };
    // Functions and names pair by index, so entry i of kRegister must be the plug-in named
    // kPluginRegistrationNames[i], and reordering one array means reordering the other. Each
    // function receives the registrar the registry keeps for that name.
    for (std::size_t i = 0; i < kRegister.size(); ++i) kRegister[i](registry.registrarForPlugin(kPluginRegistrationNames[i]));
}

}  // namespace host
