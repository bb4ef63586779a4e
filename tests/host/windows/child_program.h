#pragma once

// Helpers of the Windows host's tests: the folder the build puts every program
// and library in, temporary folders, running a program with its own standard
// output and error, and waiting for window messages.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace host_test {

// The folder of the running test program (bin/: every program and DLL).
std::filesystem::path ProgramFolder();

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A "data" folder as the engine expects it: ICU data file, asset folder, module.
void MakeDataFolder(const std::filesystem::path& data);

struct ProgramRun {
    bool finished = false;  // false: killed after the time-out
    DWORD exitCode = 0;
    std::string out;  // with "\r\n" turned into "\n"
    std::string err;
};

// Runs the command line in the folder (with these process creation flags); the
// test engine echoes its events.
ProgramRun RunProgram(const std::wstring& commandLine, const std::filesystem::path& folder, DWORD creationFlags = 0);

// The argument quoted so that the system's command-line splitter gives it back.
std::wstring Quote(const std::wstring& argument);

// Dispatches the thread's messages until the condition holds or 5 s pass.
bool PumpUntil(const std::function<bool()>& condition);

// The test engine's events, one a line.
std::vector<std::string> EngineEvents();

}  // namespace host_test
