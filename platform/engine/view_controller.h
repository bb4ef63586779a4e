#pragma once

// Owns an engine and its view. Deleting it shuts the engine down: the module's
// widgets go first, then the plug-ins and the messenger.

#include <QEvent>
#include <QPointer>

#include <memory>
#include <optional>

#include "engine.h"
#include "engine_view.h"

namespace engine {

class ViewController {
public:
    // Creates the engine from the project, then a view of the given size, and
    // starts the module. Null when the engine cannot be created.
    static std::unique_ptr<ViewController> create(int width, int height, const EngineProject& project,
                                                  const std::filesystem::path& programFolder = {});
    ~ViewController();

    [[nodiscard]] Engine* engine() const { return engine_.get(); }
    [[nodiscard]] EngineView* view() const { return view_; }

    // Offered every event of the top-level window first; a value means the engine
    // handled it and that is the result. A close request is held while the module's close
    // gate holds it (Engine::setCloseGate).
    std::optional<bool> handleTopLevelWindowEvent(QEvent* event);
    void forceRedraw();

private:
    ViewController() = default;
    std::unique_ptr<Engine> engine_;
    QPointer<EngineView> view_;                                            // owned; parented by the host once embedded
    std::shared_ptr<bool> closeReleased_ = std::make_shared<bool>(false);  // the module let the window close
};

}  // namespace engine
