/*
 * Starts the engine once the window exists and offers top-level window events to it first. It
 * releases the engine when the window is torn down or this object is destroyed.
 */
#include "engine_host_window.h"

#include <iostream>

#include "plugin_list.h"

namespace host {

EngineHostWindow::EngineHostWindow(engine::EngineProject project) : project_(std::move(project)) {}

// Tearing down here, while this class still exists, lets onWindowDestroyed reach this override and
// release the engine.
EngineHostWindow::~EngineHostWindow() { teardown(); }

bool EngineHostWindow::onWindowCreated() {
    if (!HostWindow::onWindowCreated()) return false;
    const QRect frame = clientRect();
    // The view starts at the client area's size; later resizes reach the embedded view through the
    // base class's resizeEvent.
    controller_ = engine::ViewController::create(frame.width(), frame.height(), project_);
    if (!controller_ || !controller_->engine() || !controller_->view()) {
        std::cerr << "Failed to create view controller." << std::endl;
        // Leaving controller_ null keeps event() from offering events to a half-built engine.
        controller_.reset();
        return false;
    }
    AttachPlugins(*controller_->engine());
    attachContent(controller_->view());
    // The window stays hidden until the engine has a frame to show; forceRedraw below asks for
    // that frame.
    controller_->engine()->setNextFrameCallback([this] { showNormalState(); });
    controller_->forceRedraw();
    return true;
}

void EngineHostWindow::onWindowDestroyed() { controller_.reset(); }

bool EngineHostWindow::event(QEvent* e) {
    if (controller_) {
        // A value means the engine took the event and supplies the answer. Otherwise a font change
        // also reloads the engine's fonts before the base class handles the event.
        if (auto handled = controller_->handleTopLevelWindowEvent(e)) return *handled;
        if (e->type() == QEvent::ApplicationFontChange) controller_->engine()->reloadSystemFonts();
    }
    return HostWindow::event(e);
}

}  // namespace host
