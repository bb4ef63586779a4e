#pragma once

// The top-level window that hosts the UI engine: once the window exists it starts
// the engine with a view the size of the client area, attaches the plug-ins,
// embeds the view and shows itself when the engine has drawn its first frame.

#include <memory>

#include "engine_project.h"
#include "host_window.h"
#include "view_controller.h"

namespace host {

class EngineHostWindow final : public HostWindow {
public:
    explicit EngineHostWindow(engine::EngineProject project);
    ~EngineHostWindow() override;

    [[nodiscard]] engine::ViewController* controller() const { return controller_.get(); }

protected:
    bool onWindowCreated() override;
    void onWindowDestroyed() override;
    bool event(QEvent* event) override;

private:
    engine::EngineProject project_;
    std::unique_ptr<engine::ViewController> controller_;
};

}  // namespace host
