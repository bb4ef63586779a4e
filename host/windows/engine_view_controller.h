#pragma once

// The owning handle on the engine's view controller: it starts the engine
// instance from a project with a view of the given size, and deleting it shuts
// the engine down with its messenger, plug-in registrars and plug-ins.

#include <windows.h>

#include <optional>

#include "engine_desktop.h"
#include "engine_project.h"

namespace host {

class EngineViewController {
public:
    EngineViewController(int width, int height, const EngineProject& project);
    ~EngineViewController();
    EngineViewController(const EngineViewController&) = delete;
    EngineViewController& operator=(const EngineViewController&) = delete;

    // Null when the engine or its view could not be created.
    [[nodiscard]] ZorvantaEngineRef engine() const { return engine_; }
    [[nodiscard]] ZorvantaViewRef view() const { return view_; }

    void ForceRedraw();
    // The engine's answer to a message of the top-level window, when it takes it.
    std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    ZorvantaViewControllerRef controller_ = nullptr;
    ZorvantaEngineRef engine_ = nullptr;
    ZorvantaViewRef view_ = nullptr;
};

}  // namespace host
