/*
 * Hosts the module's root widget and counts frames, running one-shot callbacks after each frame. A
 * frame request repaints a visible view; a hidden view renders its content into a throwaway image
 * on the next event-loop turn, so callbacks still fire before the window is shown.
 */
#include "engine_view.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

namespace engine {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

void EngineView::setContent(QWidget* content) {
    // Passing the current content again does nothing; any other value deletes the previous content
    // first.
    if (content_ == content) return;
    delete content_;
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(rect());
        content_->show();
        setFocusProxy(content_);
    }
    requestFrame();
}

void EngineView::setNextFrameCallback(std::function<void()> callback) {
    nextFrame_.push_back(std::move(callback));
    requestFrame();
}

void EngineView::requestFrame() {
    if (isVisible()) {
        update();
        return;
    }
    // frameQueued_ folds several requests made while hidden into one timer turn.
    if (frameQueued_) return;
    frameQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        frameQueued_ = false;
        if (isVisible())
            update();
        else
            drawOffscreen();
    });
}

WId EngineView::nativeHandle() { return winId(); }

void EngineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
}

void EngineView::paintEvent(QPaintEvent*) {
    // Children paint themselves after this; the frame is complete once the event
    // loop comes round again.
    QPainter(this).fillRect(rect(), Qt::black);
    // Completion is deferred one turn, so callbacks run after the children have painted this
    // frame.
    QTimer::singleShot(0, this, [this] { frameDone(); });
}

// A view without content has nothing to draw yet: the first frame waits for it.
void EngineView::drawOffscreen() {
    if (!content_) return;
    // expandedTo keeps the image at least 1x1, e.g. while the view is still 0x0.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    content_->render(&image);
    frameDone();
}

void EngineView::frameDone() {
    ++frames_;
    // The list is taken out first, so a callback that asks for another frame lands in the next
    // frame, not in this loop.
    auto callbacks = std::move(nextFrame_);
    nextFrame_.clear();
    for (auto& cb : callbacks) cb();
}

}  // namespace engine
