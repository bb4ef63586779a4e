#pragma once

// The folder that holds a store: it holds every wallet and the password hashes, so
// the folders made for it are readable by their owner only.

#include <filesystem>

namespace cloud {

// Creates `folder` and any missing parents with mode 0700; folders that exist are
// left as they are. Throws cloud::Error("unavailable") when one cannot be made.
void createStoreFolder(const std::filesystem::path& folder);

}  // namespace cloud
