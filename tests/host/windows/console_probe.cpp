// Calls OpenDebugConsole and writes to the file named by its argument whether
// the standard output and error streams then go to a console and whether the
// engine was asked to resynchronise its streams:
// "stdout console <0|1>\nstderr console <0|1>\nresynced <0|1>\n".

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "debug_console.h"
#include "test_engine_probe.h"

namespace {

// A character device: the console (the program is started with pipes for both).
bool OnConsole(FILE* stream) { return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) == FILE_TYPE_CHAR; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    host::OpenDebugConsole();
    std::cout << "standard output" << std::endl;
    std::cerr << "standard error" << std::endl;
    FILE* result = _wfopen(argv[1], L"w");
    if (!result) return 3;
    std::fprintf(result, "stdout console %d\nstderr console %d\nresynced %d\n", OnConsole(stdout), OnConsole(stderr),
                 std::strstr(TestEngineEvents(), "streams resynced\n") != nullptr);
    std::fclose(result);
    return std::cout.good() && std::cerr.good() ? 0 : 4;
}
