#pragma once

// The top-level window that hosts the UI engine: once the window exists it
// starts the engine with a view the size of the client area, attaches the
// plug-ins, embeds the view and shows itself when the engine has produced its
// next frame.

#include <memory>

#include "engine_project.h"
#include "engine_view_controller.h"
#include "win32_window.h"

namespace host {

class EngineHostWindow : public Win32Window {
public:
    explicit EngineHostWindow(const EngineProject& project);
    ~EngineHostWindow() override;

    [[nodiscard]] EngineViewController* controller() const { return controller_.get(); }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    EngineProject project_;
    std::unique_ptr<EngineViewController> controller_;
};

}  // namespace host
