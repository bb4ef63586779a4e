#pragma once

// For tests of which libraries a program maps, and of what it does when a library it
// opens from its own folder is not there.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

// True when a mapping of this process names `fragment` (a library's file name).
inline bool mappedInThisProcess(const std::string& fragment) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

// Runs the one test `filter` names (disabled ones included) in a copy of this program
// in a folder of its own, beside which lie the same libraries as beside this program
// but `missing`; true when it passed.
inline bool passesInACopyWithout(const std::string& missing, const std::string& filter) {
    TempDir dir;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const auto copy = dir.file("program");
    std::filesystem::copy_file(self, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    for (const auto& entry : std::filesystem::directory_iterator(self.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".so" && name != missing) std::filesystem::create_symlink(entry.path(), dir.path() / name);
    }
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const std::string program = copy.string(), only = "--gtest_filter=" + filter;
        ::execl(program.c_str(), program.c_str(), "--gtest_also_run_disabled_tests", only.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
