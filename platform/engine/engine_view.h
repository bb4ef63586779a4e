#pragma once

// The engine's view: the widget the host embeds, into which the application
// module puts its root widget. It reports frames: the first one is drawn off
// screen, so that a host can keep its window hidden until there is something to show.

#include <QWidget>

#include <functional>
#include <vector>

namespace engine {

class EngineView : public QWidget {
public:
    explicit EngineView(QWidget* parent = nullptr);

    // The module's root widget; it fills the view. The view takes ownership.
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return content_; }

    // Runs `callback` once, on this thread, after the next frame has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    // Draws a frame soon, also while the view is not on screen.
    void requestFrame();
    // The native window handle, for hosts that embed by handle.
    [[nodiscard]] WId nativeHandle();
    [[nodiscard]] int framesDrawn() const { return frames_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void frameDone();
    void drawOffscreen();

    QWidget* content_ = nullptr;
    std::vector<std::function<void()>> nextFrame_;
    bool frameQueued_ = false;
    int frames_ = 0;
};

}  // namespace engine
