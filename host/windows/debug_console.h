#pragma once

namespace host {

// Opens a console of the process's own and points the standard output and
// error streams (and the engine's) at it; does nothing when none can be opened.
void OpenDebugConsole();

}  // namespace host
