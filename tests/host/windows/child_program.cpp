/*
 * Supplies the Windows host tests with the folder of the running executable, uniquely named
 * temporary folders, and a data folder holding placeholder ICU, asset and module entries.
 * RunProgram starts a child process whose standard output and error go to pipes. It polls those
 * pipes while waiting, for at most 30 seconds, then kills the child if it is still running and
 * reports whether it finished, its exit code and its text. PumpUntil dispatches this thread's
 * window messages until a condition holds. EngineEvents splits the test engine's event log into
 * lines.
 */
#include "child_program.h"

#include <algorithm>
#include <fstream>

#include "test_engine_probe.h"

namespace host_test {

std::filesystem::path ProgramFolder() {
    wchar_t path[MAX_PATH];
    // Passing nullptr asks for the path of the running executable itself rather than of a DLL.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int counter = 0;
    // The name combines process id, tick count and a per-process counter. Two folders made in the
    // same millisecond by one process still get different names.
    path_ = std::filesystem::path(base) / (L"zorvanta-host-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                           std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter));
    std::filesystem::remove_all(path_);  // process ids come round again
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, error);
}

void MakeDataFolder(const std::filesystem::path& data) {
    std::filesystem::create_directories(data / "app_assets");
    std::ofstream(data / "icudtl.dat") << "icu";
    std::ofstream(data / "app.so") << "module";
}

namespace {

// Moves what the pipe holds now into text, without waiting.
void Drain(HANDLE pipe, std::string& text) {
    DWORD available = 0;
    // PeekNamedPipe reports how many bytes are waiting without blocking. The loop reads at most
    // 4096 bytes at a time and stops when nothing is waiting or a read fails.
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[4096];
        DWORD read = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof(buffer)), &read, nullptr) || read == 0) return;
        for (DWORD i = 0; i < read; ++i) {
            // Dropping every '\r' turns "\r\n" into "\n" for the tests' string comparisons.
            if (buffer[i] != '\r') text.push_back(buffer[i]);
        }
    }
}

}  // namespace

ProgramRun RunProgram(const std::wstring& commandLine, const std::filesystem::path& folder, DWORD creationFlags) {
    // This is set in this process's own environment; the child, created with a null environment
    // block, inherits it.
    SetEnvironmentVariableW(L"TEST_ENGINE_ECHO", L"1");
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    CreatePipe(&outRead, &outWrite, &inherit, 1 << 16);
    CreatePipe(&errRead, &errWrite, &inherit, 1 << 16);
    // Only the write ends stay inheritable, so the child holds no read end and the parent's reads
    // see the pipe close once every writer is gone.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command-line buffer, so it gets a mutable copy.
    std::wstring line = commandLine;
    ProgramRun run;
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, creationFlags, nullptr, folder.wstring().c_str(), &startup, &process);
    // The parent closes its copies of the write ends, so only the child and its descendants keep
    // them open.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (started) {
        // Polled rather than read to the end: a process that the program starts
        // (wine's own desktop process, say) may keep the pipes open after it ends.
        const ULONGLONG deadline = GetTickCount64() + 30000;
        while (!run.finished && GetTickCount64() < deadline) {
            // Each pass waits up to 10 ms and then drains both pipes, so the pass that sees the
            // exit still collects the last output.
            run.finished = WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
            Drain(outRead, run.out);
            Drain(errRead, run.err);
        }
        // A killed child reports exit code 99. If CreateProcessW failed, the result keeps finished
        // false and exitCode 0.
        if (!run.finished) TerminateProcess(process.hProcess, 99);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

std::wstring Quote(const std::wstring& argument) {
    // Backslashes are literal except before a quote; none of the tests' arguments
    // holds a quote or ends in a backslash.
    return L"\"" + argument + L"\"";
}

bool PumpUntil(const std::function<bool()>& condition) {
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (!condition()) {
        if (GetTickCount64() > deadline) return false;
        // The wait sleeps up to 10 ms, or less if input arrives, so the condition is rechecked
        // often without spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // WM_QUIT is posted again so that TakeQuitMessage in the test can still find it;
                // the condition is then reported as it stands.
                PostQuitMessage(static_cast<int>(message.wParam));  // left for the test to see
                return condition();
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

std::vector<std::string> EngineEvents() {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = TestEngineEvents(); *p; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(*p);
        }
    }
    return lines;
}

}  // namespace host_test
