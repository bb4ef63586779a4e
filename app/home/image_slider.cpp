#include "home/image_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "animation_controller.h"
#include "assets.h"
#include "clock.h"
#include "colors.h"
#include "curve.h"
#include "theme.h"
#include "timer.h"
#include "tween.h"

namespace app {

// Keeps the pages' position (in pages) and runs the animated moves between them. Its
// listener hears every change of position and the page each move ends on.
class ImageSlider::PageController final : public QObject {
public:
    explicit PageController(ImageSlider* slider) : QObject(slider), slider_(slider), animation_(new fw::AnimationController({}, this)) {
        connect(animation_, &fw::AnimationController::valueChanged, this, [this](double t) {
            position_ = tween_.at(t);
            slider_->update();
        });
        connect(animation_, &fw::AnimationController::completed, this, [this] {
            position_ = tween_.end();
            slider_->update();
            slider_->onPageChanged(static_cast<int>(std::lround(position_)));
        });
    }

    [[nodiscard]] double position() const { return position_; }

    void jumpTo(double position) {
        animation_->stop();
        position_ = position;
        slider_->update();
    }

    void animateToPage(int page, fw::Clock::Duration duration, const fw::Curve& curve) {
        animation_->stop();
        tween_ = fw::Tween<double>(position_, page, curve);
        animation_->setDuration(duration);
        animation_->forward(0.0);
    }

    void stop() { animation_->stop(); }

private:
    ImageSlider* slider_;
    fw::AnimationController* animation_;
    fw::Tween<double> tween_{0.0, 0.0};
    double position_ = 0.0;
};

// One 8 x 8 dot per picture, 8 apart, centred 60 above the slider's bottom edge. It shows
// the page it was last told, so it follows page changes, not every frame of a move.
class ImageSlider::Dots final : public QWidget {
public:
    Dots(int count, QWidget* parent) : QWidget(parent), count_(count) {
        setObjectName("sliderDots");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(count * size + std::max(0, count - 1) * gap, size);
    }

    void setCurrent(int page) {
        current_ = page;
        update();
    }
    [[nodiscard]] int current() const { return current_; }

    void place(const QSize& slider) { move((slider.width() - width()) / 2, slider.height() - 60 - size / 2); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < count_; ++i) {
            p.setBrush(i == current_ ? fw::colors::pinkAccent : fw::Theme::withOpacity(fw::colors::white, 0.5));
            p.drawEllipse(QRectF(i * (size + gap), 0, size, size));
        }
    }

private:
    static constexpr int size = 8;
    static constexpr int gap = 8;
    int count_;
    int current_ = 0;
};

namespace {

// A release faster than this (pixels per second) goes on to the next page in its direction.
constexpr double flingSpeed = 100.0;
constexpr long long speedWindowMs = 100;

long long nowMs() { return static_cast<long long>(fw::Clock::instance().now().count()); }

// The picture scaled to cover `size` and cut to it, centred.
QPixmap cover(const QPixmap& picture, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return {};
    const QPixmap scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(), size.height());
}

}  // namespace

ImageSlider::ImageSlider(QWidget* parent)
    : QWidget(parent),
      _images{"assets/image1.jpeg", "assets/image2.jpeg", "assets/image3.jpeg"},
      _pageController(new PageController(this)),
      _timer(nullptr),
      dots_(new Dots(static_cast<int>(_images.size()), this)) {
    setObjectName("imageSlider");
    setCursor(Qt::OpenHandCursor);
    _timer = fw::Clock::instance().periodic(turnInterval, this, [this](fw::Timer&) { turn(); });
}

ImageSlider::~ImageSlider() {
    if (_timer) _timer->cancel();
}

double ImageSlider::pagePosition() const { return _pageController->position(); }

void ImageSlider::turn() {
    _currentPage = _currentPage < pageCount() - 1 ? _currentPage + 1 : 0;
    // The turn takes over from a drag in progress; the pointer's further moves are ignored.
    if (dragging_) endDrag(false);
    _pageController->animateToPage(_currentPage, turnDuration, fw::Curve::easeIn());
}

void ImageSlider::onPageChanged(int page) {
    _currentPage = page;
    dots_->setCurrent(page);
}

void ImageSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scaled_.clear();
    dots_->place(size());
}

const QPixmap& ImageSlider::pageImage(int index) {
    if (scaled_.empty()) {
        for (const QString& name : _images) scaled_.push_back(cover(fw::Assets::pixmap(name), size()));
    }
    return scaled_[static_cast<std::size_t>(index)];
}

void ImageSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fw::colors::black);
    const double position = pagePosition();
    const int w = width();
    for (int i = 0; i < pageCount(); ++i) {
        const int x = static_cast<int>(std::lround((i - position) * w));
        if (x >= w || x + w <= 0) continue;
        const QPixmap& picture = pageImage(i);
        if (!picture.isNull()) p.drawPixmap(x, 0, picture);
    }
}

void ImageSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || width() <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Catches the pages where they are, also in the middle of a move.
    _pageController->stop();
    dragging_ = true;
    dragStartX_ = event->position().x();
    dragStartPosition_ = pagePosition();
    dragSamples_.clear();
    dragSamples_.emplace_back(nowMs(), dragStartX_);
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ImageSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double x = event->position().x();
    const double moved = (x - dragStartX_) / width();
    _pageController->jumpTo(std::clamp(dragStartPosition_ - moved, 0.0, pageCount() - 1.0));
    const long long now = nowMs();
    dragSamples_.emplace_back(now, x);
    while (dragSamples_.size() > 2 && now - dragSamples_.front().first > speedWindowMs) dragSamples_.pop_front();
    event->accept();
}

void ImageSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const long long now = nowMs();
    dragSamples_.emplace_back(now, event->position().x());
    endDrag(true);
    event->accept();
}

void ImageSlider::endDrag(bool settle) {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    if (!settle) return;

    // Speed over the last moments of the drag, in pixels per second (positive: to the right).
    double speed = 0.0;
    while (dragSamples_.size() > 2 && dragSamples_.back().first - dragSamples_.front().first > speedWindowMs) dragSamples_.pop_front();
    if (dragSamples_.size() >= 2) {
        const auto& [t0, x0] = dragSamples_.front();
        const auto& [t1, x1] = dragSamples_.back();
        if (t1 > t0) speed = (x1 - x0) * 1000.0 / static_cast<double>(t1 - t0);
    }
    dragSamples_.clear();

    // The nearest page, or the next one in the direction of a quick flick.
    double target = pagePosition();
    if (speed < -flingSpeed)
        target += 0.5;
    else if (speed > flingSpeed)
        target -= 0.5;
    const int page = std::clamp(static_cast<int>(std::lround(target)), 0, pageCount() - 1);
    const double distance = std::abs(page - pagePosition());
    const auto duration = fw::Clock::Duration(static_cast<long long>(std::lround(std::clamp(distance, 0.4, 1.0) * 300.0)));
    _pageController->animateToPage(page, duration, fw::Curve::easeOut());
}

}  // namespace app
