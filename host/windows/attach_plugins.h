#pragma once

// Registers the six native plug-ins with the engine instance, in their fixed
// order, each under the registration name the Linux host uses.

#include "engine_desktop.h"

namespace host {

void AttachPlugins(ZorvantaEngineRef engine);

}  // namespace host
