#include "home_progress_indicator.h"

#include <QPainter>

#include <algorithm>

#include "clock.h"
#include "curve.h"
#include "frame_ticker.h"

namespace app {
namespace {

// The arc's head runs ahead in the first half of a cycle and its tail catches up in the
// second; the whole turns slowly meanwhile, and each cycle starts where the last ended.
constexpr double cycleMs = 1333.0;
constexpr double turnMs = 2222.0;
constexpr double maxSweep = 270.0;

}  // namespace

HomeProgressIndicator::HomeProgressIndicator(const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color), ticker_(new fw::FrameTicker(this)) {
    setObjectName("progressIndicator");
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ticker_, &fw::FrameTicker::tick, this, [this] { update(); });
}

void HomeProgressIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ticker_->start();
}

void HomeProgressIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticker_->stop();
}

void HomeProgressIndicator::paintEvent(QPaintEvent*) {
    static const fw::Curve ease = fw::Curve::fastOutSlowIn();
    const double ms = static_cast<double>(fw::Clock::instance().now().count());
    const double cycles = ms / cycleMs;
    const double inCycle = cycles - static_cast<double>(static_cast<long long>(cycles));
    const double head = ease(std::clamp(inCycle * 2.0, 0.0, 1.0));
    const double tail = ease(std::clamp(inCycle * 2.0 - 1.0, 0.0, 1.0));
    const double turn = ms / turnMs * 360.0;
    const double start = turn + static_cast<double>(static_cast<long long>(cycles)) * maxSweep + tail * maxSweep;
    const double sweep = std::max(8.0, (head - tail) * maxSweep);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const double inset = strokeWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
    p.drawArc(box, static_cast<int>(-(start - 90.0) * 16.0), static_cast<int>(-sweep * 16.0));
}

}  // namespace app
