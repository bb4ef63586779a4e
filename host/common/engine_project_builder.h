#pragma once

// The description of what the engine runs, built from the program's "data" folder.

#include <string>
#include <vector>

#include "engine_project.h"

namespace host {

// The engine's asset folder inside "data".
inline constexpr const char* kEngineAssetFolder = "app_assets";

engine::EngineProject buildEngineProject(const std::string& dataFolder, std::vector<std::string> entryArguments);

}  // namespace host
