#pragma once

// What the program's "data" folder holds, by name; each host joins them to the
// folder with its own path separator.

namespace host {

// The engine's asset folder inside "data".
inline constexpr const char* kEngineAssetFolder = "app_assets";
inline constexpr const char* kIcuDataFile = "icudtl.dat";
inline constexpr const char* kApplicationModule = "app.so";

}  // namespace host
