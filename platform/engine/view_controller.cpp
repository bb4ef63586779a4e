#include "view_controller.h"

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

std::optional<bool> ViewController::handleTopLevelWindowEvent(QEvent*) {
    // Nothing of the top-level window is the engine's business on this platform:
    // input reaches the view directly.
    return std::nullopt;
}

void ViewController::forceRedraw() {
    if (view_) view_->requestFrame();
}

}  // namespace engine
