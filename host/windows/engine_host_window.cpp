/*
 * Starts the engine when the window is created and offers each window message to the engine first.
 * It ends the engine when the window is destroyed or this object is deleted.
 */
#include "engine_host_window.h"

#include <iostream>

#include "attach_plugins.h"

namespace host {

EngineHostWindow::EngineHostWindow(const EngineProject& project) : project_(project) {}

// Ends the engine while this object is still whole. The base destructor's Teardown then dispatches
// only to the base class's hooks.
EngineHostWindow::~EngineHostWindow() { controller_.reset(); }

bool EngineHostWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated()) return false;
    const RECT frame = ClientRect();
    // The client size is in physical pixels, which is what the view controller expects.
    controller_ = std::make_unique<EngineViewController>(frame.right - frame.left, frame.bottom - frame.top, project_);
    if (!controller_->engine() || !controller_->view()) {
        std::cerr << "Failed to create view controller." << std::endl;
        // A null controller_ makes HandleMessage skip the engine.
        controller_.reset();  // nothing for the message handler to offer messages to
        return false;
    }
    AttachPlugins(controller_->engine());
    AttachContent(ZorvantaViewGetHWND(controller_->view()));
    // A capture-free lambda converts to the C callback type. This window travels as the user data
    // and is shown once the engine's next frame exists.
    ZorvantaEngineSetNextFrameCallback(
        controller_->engine(), [](void* window) { static_cast<EngineHostWindow*>(window)->ShowNormal(); }, this);
    // This requests the frame whose callback shows the window.
    controller_->ForceRedraw();
    return true;
}

void EngineHostWindow::OnWindowDestroyed() {
    controller_.reset();  // clears the reference before deleting the controller
}

LRESULT EngineHostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (controller_) {
        // A value means the engine handled the message and supplied its result.
        if (const auto result = controller_->HandleTopLevelWindowProc(window, message, wparam, lparam)) return *result;
    }
    // After the engine reloads its fonts, WM_FONTCHANGE still reaches the base handler.
    if (message == WM_FONTCHANGE && controller_) ZorvantaEngineReloadSystemFonts(controller_->engine());
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

}  // namespace host
