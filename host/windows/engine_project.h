#pragma once

// What the engine is to run, as the Windows host hands it over: paths as wide
// texts for the system, the module's entry arguments as UTF-8.

#include <string>
#include <vector>

namespace host {

struct EngineProject {
    std::wstring assetsPath;                  // the engine's asset folder
    std::wstring icuDataPath;                 // the ICU data file
    std::wstring modulePath;                  // the application module
    std::string entryPoint;                   // empty: the module's default entry "main"
    std::vector<std::string> entryArguments;  // UTF-8 texts handed to the entry
};

// The project of the folder "data" (relative paths: the engine resolves them).
EngineProject BuildEngineProject(const std::wstring& dataFolder, std::vector<std::string> entryArguments);

}  // namespace host
