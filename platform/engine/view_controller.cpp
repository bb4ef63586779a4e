#include "view_controller.h"

#include <QCoreApplication>

namespace engine {

std::unique_ptr<ViewController> ViewController::create(int width, int height, const EngineProject& project,
                                                       const std::filesystem::path& programFolder) {
    std::string why;
    auto engine = Engine::create(project, &why, programFolder);
    if (!engine) return nullptr;
    std::unique_ptr<ViewController> c(new ViewController);
    c->engine_ = std::move(engine);
    c->view_ = new EngineView;
    c->view_->resize(width, height);
    c->engine_->run(*c->view_);
    return c;
}

ViewController::~ViewController() {
    delete view_;  // the module's widgets, while the module's code is still there
    engine_.reset();
}

std::optional<bool> ViewController::handleTopLevelWindowEvent(QEvent* event) {
    // Input reaches the view directly on this platform; only a close request is the
    // engine's business, as the module may have work that must end first.
    if (event->type() != QEvent::Close || *closeReleased_ || !engine_ || !engine_->closeGate()) return std::nullopt;
    QPointer<QWidget> window = view_ ? view_->window() : nullptr;
    std::shared_ptr<bool> released = closeReleased_;
    auto proceed = [window, released] {
        if (*released) return;
        *released = true;
        // From the event loop: closing tears the module down, which may be what called.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window] {
                if (window) window->close();
            },
            Qt::QueuedConnection);
    };
    if (!engine_->closeGate()(std::move(proceed))) return std::nullopt;
    event->ignore();
    return true;
}

void ViewController::forceRedraw() {
    if (view_) view_->requestFrame();
}

}  // namespace engine
