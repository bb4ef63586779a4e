/*
 * Registers the six native plug-ins through the engine's C interface, each registration function
 * receiving the registrar the engine keeps for the matching name.
 */
#include "attach_plugins.h"

#include <array>

#include "plugin_list.h"
#include "plugin_registrants.h"

namespace host {

void AttachPlugins(ZorvantaEngineRef engine) {
    using Register = void (*)(ZorvantaPluginRegistrarRef);
    // In the order of kPluginRegistrationNames.
    const std::array<Register, 6> kRegister = {
        ZorvantaAudioPlayerPluginRegister, ZorvantaDatabasePluginRegister, ZorvantaFileSelectorPluginRegister,
        ZorvantaAuthPluginRegister,        ZorvantaCorePluginRegister,     ZorvantaUrlLauncherPluginRegister,
    };
    // Catches a length mismatch between the two arrays but not a mismatch in order, which is what
    // pairs each function with the name at the same index.
    static_assert(kRegister.size() == kPluginRegistrationNames.size());
    for (std::size_t i = 0; i < kRegister.size(); ++i) {
        kRegister[i](ZorvantaEngineGetPluginRegistrar(engine, kPluginRegistrationNames[i]));
    }
}

}  // namespace host
