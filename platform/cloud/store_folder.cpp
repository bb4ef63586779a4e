/*
 * Builds the folder one path component at a time, so each new one gets mode 0700 from mkdir
 * itself, then checks that the full path is a directory.
 */
#include "store_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "error.h"

namespace cloud {

void createStoreFolder(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        // mkdir rather than create_directories: the mode is set as the folder appears.
        if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
        throw Error(code::kUnavailable, "Cannot create the folder " + made.string() + ": " + std::strerror(errno));
    }
    std::error_code ec;
    // mkdir also gives EEXIST when a plain file has the last name, and only this check catches
    // that.
    if (!std::filesystem::is_directory(folder, ec))
        throw Error(code::kUnavailable, "Cannot create the folder " + folder.string() + ": a file of that name is in the way");
}

}  // namespace cloud
