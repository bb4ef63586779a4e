/*
 * Gives the process a new console and points the C, C++ and engine output streams at it.
 */
#include "debug_console.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "engine_desktop.h"

namespace host {

void OpenDebugConsole() {
    // AllocConsole fails when the process already has a console, and the streams are then left as
    // they are.
    if (!AllocConsole()) return;
    if (!std::freopen("CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    // The engine keeps output streams of its own, which follow the new console only after this
    // call.
    ZorvantaDesktopResyncOutputStreams();
}

}  // namespace host
