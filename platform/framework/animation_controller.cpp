/*
 * Drives a value between 0 and 1 over time and reports value and status changes. runTo moves from
 * the current value to a target, with a frame ticker interpolating and an end timer that forces
 * the final value; repeat loops until stopped. While running the status is Forward or Reverse; a
 * run that settles at 1 or 0 becomes Completed or Dismissed.
 */
#include "animation_controller.h"

#include "frame_ticker.h"
#include "timer.h"

#include <algorithm>
#include <cmath>

namespace fw {

AnimationController::AnimationController(Clock::Duration duration, QObject *parent)
    : QObject(parent), m_duration(std::max(duration, Clock::Duration{0})), m_ticker(new FrameTicker(this)), m_endTimer(new Timer(this)) {
    connect(m_ticker, &FrameTicker::tick, this, &AnimationController::onFrame);
    connect(m_endTimer, &Timer::timeout, this, &AnimationController::finishRun);
}

AnimationController::~AnimationController() = default;

void AnimationController::setDuration(Clock::Duration duration) { m_duration = std::max(duration, Clock::Duration{0}); }

bool AnimationController::isAnimating() const { return m_run != Run::None; }

void AnimationController::setValue(double value) {
    stop();
    updateValue(std::clamp(value, 0.0, 1.0));
    // Keeps Reverse if that was the status, otherwise Forward; settleStatus turns 0 or 1 into
    // Dismissed or Completed.
    settleStatus(m_status == Status::Reverse ? Status::Reverse : Status::Forward);
}

void AnimationController::forward(std::optional<double> from) {
    if (from) setValue(*from);
    runTo(1, m_duration, Status::Forward);
}

void AnimationController::reverse(std::optional<double> from) {
    if (from) setValue(*from);
    runTo(0, m_duration, Status::Reverse);
}

void AnimationController::animateTo(double target, std::optional<Clock::Duration> duration) {
    target = std::clamp(target, 0.0, 1.0);
    const Status direction = target >= m_value ? Status::Forward : Status::Reverse;
    if (duration) {
        // runTo scales by distance; undo that so the whole run takes exactly `duration`.
        const double distance = std::fabs(target - m_value);
        // Example: duration 300 ms over distance 0.5 gives full 600 ms, which runTo scales back to
        // 300 ms. At distance 0 the run length is 0 and the value settles at once.
        const auto full = distance > 0 ? Clock::Duration{std::llround(duration->count() / distance)} : *duration;
        runTo(target, full, direction);
    } else {
        runTo(target, m_duration, direction);
    }
}

void AnimationController::runTo(double target, Clock::Duration fullDuration, Status direction) {
    stop();
    m_from = m_value;
    m_to = target;
    // The full-range duration is scaled by distance: 1000 ms from 0.25 to 1 gives 750 ms.
    m_runMs = std::llround(static_cast<double>(fullDuration.count()) * std::fabs(m_to - m_from));
    if (m_runMs <= 0) {
        updateValue(m_to);
        settleStatus(direction);
        return;
    }
    m_run = Run::To;
    m_start = Clock::instance().now().count();
    updateStatus(direction);
    m_ticker->start();
    // The end timer finishes the run even if frames stop arriving; finishRun ignores the second of
    // the two triggers.
    m_endTimer->start(Clock::Duration{m_runMs});
}

void AnimationController::repeat(bool reverse) {
    stop();
    m_run = Run::Repeat;
    m_repeatReverse = reverse;
    m_from = m_value;
    m_start = Clock::instance().now().count();
    // At least 1 ms, so onFrame never divides by zero.
    m_runMs = std::max<std::int64_t>(m_duration.count(), 1);
    updateStatus(Status::Forward);
    m_ticker->start();
}

void AnimationController::stop() {
    m_run = Run::None;
    m_ticker->stop();
    m_endTimer->cancel();
}

void AnimationController::onFrame() {
    const double elapsed = static_cast<double>(Clock::instance().now().count() - m_start);
    if (m_run == Run::To) {
        if (elapsed >= static_cast<double>(m_runMs)) {
            finishRun();
            return;
        }
        updateValue(m_from + (m_to - m_from) * (elapsed / static_cast<double>(m_runMs)));
    } else if (m_run == Run::Repeat) {
        // Example: m_from 0.5, 1000 ms, elapsed 1200 gives phase 1.7; looping yields 0.7,
        // reversing yields 0.3 with status Reverse.
        const double phase = m_from + elapsed / static_cast<double>(m_runMs);
        if (!m_repeatReverse) {
            updateValue(phase - std::floor(phase));
        } else {
            const double q = std::fmod(phase, 2.0);
            updateValue(q <= 1 ? q : 2 - q);
            updateStatus(q < 1 ? Status::Forward : Status::Reverse);
        }
    }
}

void AnimationController::finishRun() {
    if (m_run != Run::To) return;
    // Captured before stop so a target strictly between 0 and 1 keeps the run's direction.
    const Status direction = m_status;
    stop();
    updateValue(m_to);
    settleStatus(direction);
}

void AnimationController::updateValue(double value) {
    if (value == m_value) return;
    m_value = value;
    emit valueChanged(m_value);
}

void AnimationController::settleStatus(Status direction) {
    if (m_value >= 1)
        updateStatus(Status::Completed);
    else if (m_value <= 0)
        updateStatus(Status::Dismissed);
    else
        updateStatus(direction);
}

void AnimationController::updateStatus(Status status) {
    if (status == m_status) return;
    m_status = status;
    emit statusChanged(status);
    // completed is emitted only on the change into Completed, never twice in a row.
    if (status == Status::Completed) emit completed();
}

}  // namespace fw
