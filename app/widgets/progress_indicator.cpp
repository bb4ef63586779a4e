/*
 * Computes the arc for each named busy motion and paints a ProgressIndicator from it. Each motion
 * maps a time in milliseconds, or a lap share, to a start and span in sixteenths of a degree. The
 * widget repaints on a frame ticker, or on an animation controller when its look has a lap. It
 * starts that driver on show and stops it on hide, and passes the clock time or the controller's
 * value to its motion.
 */
#include "widgets/progress_indicator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "animation_controller.h"
#include "curve.h"
#include "frame_ticker.h"

namespace app {
namespace progress {

ProgressArc chase(double ms) {
    // The arc's head runs ahead in the first half of a cycle and its tail catches up in the
    // second; the whole turns slowly meanwhile, and each cycle starts where the last ended.
    constexpr double cycleMs = 1333.0;
    constexpr double turnMs = 2222.0;
    constexpr double maxSweep = 270.0;
    static const fw::Curve ease = fw::Curve::fastOutSlowIn();
    // inCycle is the fraction of the current cycle. At 2000 ms, cycles ≈ 1.5, so inCycle ≈ 0.5:
    // the head has just finished and the tail starts.
    const double cycles = ms / cycleMs;
    const double inCycle = cycles - static_cast<double>(static_cast<long long>(cycles));
    const double head = ease(std::clamp(inCycle * 2.0, 0.0, 1.0));
    const double tail = ease(std::clamp(inCycle * 2.0 - 1.0, 0.0, 1.0));
    const double turn = ms / turnMs * 360.0;
    // Each finished cycle adds 270 degrees, which is where the tail ended, so a new cycle begins
    // where the last one stopped.
    const double start = turn + static_cast<double>(static_cast<long long>(cycles)) * maxSweep + tail * maxSweep;
    // The 8-degree floor keeps a visible dot where the head and tail meet at a cycle's boundary.
    const double sweep = std::max(8.0, (head - tail) * maxSweep);
    // Subtracting 90 and negating turns clockwise degrees from twelve o'clock into Qt's
    // anticlockwise-from-three angle. The negative span draws clockwise.
    return {static_cast<int>(-(start - 90.0) * 16.0), static_cast<int>(-sweep * 16.0)};
}

ProgressArc breathe(double ms) {
    constexpr double turnMs = 1200.0;
    constexpr double breathMs = 1600.0;
    const double turn = ms / turnMs * 360.0;
    const double phase = ms / breathMs;
    const double within = phase - static_cast<double>(static_cast<long long>(phase));
    // A triangle wave on the breath phase: within 0 or 1 gives 90 degrees, and 0.5 gives 270.
    const double sweep = 90.0 + 180.0 * (within < 0.5 ? within * 2.0 : (1.0 - within) * 2.0);
    return {static_cast<int>(-turn * 16.0), static_cast<int>(-sweep * 16.0)};
}

ProgressArc swell(double ms) {
    const double turn = std::fmod(ms / 1333.0, 1.0);
    const double phase = std::fmod(ms / 1333.0 * 0.5, 1.0);
    // A raised cosine on a half-rate phase: 20 degrees at 0 ms, 270 at 1333 ms, and back to 20 at
    // 2666 ms.
    const double sweep = 20.0 + 250.0 * (0.5 - 0.5 * std::cos(2.0 * M_PI * phase));
    return {static_cast<int>(-turn * 360.0 * 16), static_cast<int>(sweep * 16)};
}

ProgressArc pulse(double ms) {
    const double turn = std::fmod(ms / 1000.0, 1.0);
    // |sin| repeats every 1333 ms: 40 degrees at 0 ms and 270 at about 667 ms.
    const double sweep = 40.0 + 230.0 * std::abs(std::sin(ms / 1333.0 * 3.14159265358979));
    return {static_cast<int>(-turn * 360 * 16), static_cast<int>(sweep * 16)};
}

ProgressArc steady(double ms) {
    // Integer milliseconds modulo 1000 give one turn a second, with the span fixed at 270 degrees.
    const double turn = static_cast<double>(static_cast<long long>(ms) % 1000) / 1000.0;
    return {static_cast<int>(-turn * 360 * 16), 270 * 16};
}

// 90 * 16 puts the start at twelve o'clock. A share of 0.25 moves it to three o'clock: 1440 - 1440
// = 0.
ProgressArc steadyLap(double share) { return {90 * 16 - static_cast<int>(share * 360 * 16), -270 * 16}; }

ProgressArc swingLap(double share) {
    const double sweep = 30.0 + 240.0 * (share < 0.5 ? share * 2.0 : (1.0 - share) * 2.0);
    // Two full turns a lap: a share of 0.5 gives -360 degrees.
    const double start = -360.0 * share * 2.0;
    return {static_cast<int>(start * 16), static_cast<int>(-sweep * 16)};
}

ProgressArc shortLap(double share) { return {static_cast<int>(-share * 360.0 * 16.0), 100 * 16}; }

}  // namespace progress

ProgressIndicator::ProgressIndicator(const Look& look, QWidget* parent) : QWidget(parent), look_(look) {
    setFixedSize(look.diameter, look.diameter);
    if (look.translucent) setAttribute(Qt::WA_TranslucentBackground);
    if (look.clickThrough) setAttribute(Qt::WA_TransparentForMouseEvents);
    // A nonzero lap selects the controller, and otherwise the ticker is used. Exactly one of the
    // two pointers is set, which showEvent, hideEvent and paintEvent rely on.
    if (look.lap.count() > 0) {
        lap_ = new fw::AnimationController(look.lap, this);
        connect(lap_, &fw::AnimationController::valueChanged, this, [this] { update(); });
    } else {
        ticker_ = new fw::FrameTicker(this);
        connect(ticker_, &fw::FrameTicker::tick, this, [this] { update(); });
    }
}

void ProgressIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (lap_)
        lap_->repeat();
    else
        ticker_->start();
}

void ProgressIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (lap_)
        lap_->stop();
    else
        ticker_->stop();
}

void ProgressIndicator::setColour(const QColor& colour) {
    look_.colour = colour;
    update();
}

void ProgressIndicator::paintEvent(QPaintEvent*) {
    // Without a lap, the motion receives the raw count of the clock's current time.
    const double at = lap_ ? lap_->value() : static_cast<double>(fw::Clock::instance().now().count());
    const ProgressArc arc = look_.motion(at);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For example, stroke 4 with the default margin 0.5 insets the box by 2.5 on each side,
    // keeping the whole stroke inside the widget.
    const double inset = look_.stroke / 2.0 + look_.margin;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The track is drawn first, so it lies under the arc, and only while its colour is valid.
    if (look_.track.isValid()) {
        p.setPen(QPen(look_.track, look_.stroke));
        p.drawEllipse(box);
    }
    p.setPen(QPen(look_.colour, look_.stroke, Qt::SolidLine, look_.cap));
    p.drawArc(box, arc.start, arc.span);
}

}  // namespace app
