#pragma once

// A change signal for a store kept in files: the kernel reports writes to the named
// files of one folder (inotify), so the watcher sleeps until one is written.

#include <memory>
#include <string>
#include <vector>

#include "database.h"

namespace cloud {

// Returns nullptr when the folder cannot be watched (the caller then polls).
// `certain` names the file whose write means a commit is complete and visible;
// a write to one of `hints` may come before its commit can be read, so after one
// the signal also returns once more a poll interval later.
std::unique_ptr<ChangeSignal> watchFolderFiles(const std::string& folder, const std::string& certain, std::vector<std::string> hints);

}  // namespace cloud
