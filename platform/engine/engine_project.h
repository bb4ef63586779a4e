#pragma once

// What the engine is to run: where its assets and the application module lie,
// which entry to call and with which arguments. Relative paths are resolved
// against the program's folder.

#include <string>
#include <vector>

namespace engine {

struct EngineProject {
    std::string assetsPath;                   // the engine's asset folder
    std::string icuDataPath;                  // the ICU data file
    std::string modulePath;                   // the application module
    std::string entryPoint;                   // empty: the module's default entry "main"
    std::vector<std::string> entryArguments;  // UTF-8 texts handed to the entry
};

}  // namespace engine
