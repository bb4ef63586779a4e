/* The registration entries of the six native plug-ins, as the plug-in
 * libraries export them. Each takes the registrar that the engine keeps for
 * the plug-in's registration name. */
#ifndef ZORVANTA_PLUGIN_REGISTRANTS_H
#define ZORVANTA_PLUGIN_REGISTRANTS_H

#include "engine_desktop.h"

#ifdef __cplusplus
extern "C" {
#endif

__declspec(dllimport) void ZorvantaAudioPlayerPluginRegister(ZorvantaPluginRegistrarRef registrar);
__declspec(dllimport) void ZorvantaDatabasePluginRegister(ZorvantaPluginRegistrarRef registrar);
__declspec(dllimport) void ZorvantaFileSelectorPluginRegister(ZorvantaPluginRegistrarRef registrar);
__declspec(dllimport) void ZorvantaAuthPluginRegister(ZorvantaPluginRegistrarRef registrar);
__declspec(dllimport) void ZorvantaCorePluginRegister(ZorvantaPluginRegistrarRef registrar);
__declspec(dllimport) void ZorvantaUrlLauncherPluginRegister(ZorvantaPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
