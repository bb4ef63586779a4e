// Opens the host's window as the program does, (10, 10) and 1280 x 720 in
// logical pixels, and prints what it asked the system for and where the window
// is: "requested: x,y wxh" and "placed: x,y". The size is watched at creation,
// before the system limits it to the screen (1024 x 768 under wine's null
// display driver).

#include <windows.h>

#include <cstdio>

#include "win32_window.h"

namespace {

CREATESTRUCTW g_requested{};

LRESULT CALLBACK WatchCreation(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lparam)->lpcs;
        if (!IS_INTRESOURCE(create->lpszClass) && lstrcmpW(create->lpszClass, host::Win32Window::kWindowClassName) == 0) {
            g_requested = *create;
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int main() {
    HHOOK hook = SetWindowsHookExW(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
    host::Win32Window window;
    const bool opened = window.Open(L"Zorvanta", {10, 10}, {1280, 720});
    UnhookWindowsHookEx(hook);
    if (!opened) return 1;
    RECT placed;
    GetWindowRect(window.GetHandle(), &placed);
    std::printf("requested: %d,%d %dx%d\nplaced: %ld,%ld\n", g_requested.x, g_requested.y, g_requested.cx, g_requested.cy, placed.left,
                placed.top);
    return 0;
}
