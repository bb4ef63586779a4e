#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plugins {

// The file of an asset named relative to the asset folder; nullopt for a name that
// would lead outside it (absolute, or climbing with "..").
inline std::optional<std::filesystem::path> assetFile(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path relative = std::filesystem::path(name).lexically_normal();
    if (name.empty() || relative.is_absolute() || relative.has_root_name()) return std::nullopt;
    const auto first = relative.begin();
    if (first == relative.end() || *first == "..") return std::nullopt;
    return folder / relative;
}

}  // namespace plugins
