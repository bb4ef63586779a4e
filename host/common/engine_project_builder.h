#pragma once

// The description of what the engine runs, built from the program's "data" folder.

#include <string>
#include <vector>

#include "data_folder.h"
#include "engine_project.h"

namespace host {

engine::EngineProject buildEngineProject(const std::string& dataFolder, std::vector<std::string> entryArguments);

}  // namespace host
