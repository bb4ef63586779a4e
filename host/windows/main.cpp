// The Zorvanta program on Windows: starts the UI engine on the application
// module in the folder "data" beside it, with the plug-ins attached, and runs
// the message loop until the main window is closed. Exit code 0 after a normal
// close, 1 when the window or the engine cannot be created.

#include <objbase.h>
#include <windows.h>

#include <cstdlib>

#include "command_line.h"
#include "debug_console.h"
#include "engine_host_window.h"
#include "engine_project.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // Diagnostic output: the console that started the program, else one of its
    // own when a debugger is watching.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) host::OpenDebugConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const host::EngineProject project = host::BuildEngineProject(L"data", host::CollectArguments());
    host::EngineHostWindow window(project);
    if (!window.Open(L"Zorvanta", {10, 10}, {1280, 720})) return EXIT_FAILURE;
    window.SetQuitWhenClosed(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return EXIT_SUCCESS;
}
