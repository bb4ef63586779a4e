/*
 * Starting records the interval, mode and active flag, then asks the clock to schedule the timer;
 * cancelling unschedules it.
 */
#include "timer.h"

#include <QTimer>

namespace fw {

Timer::Timer(QObject *context) : QObject(context) {}

Timer::~Timer() { cancel(); }

void Timer::start(Clock::Duration interval, Mode mode) {
    Clock &clock = Clock::instance();
    // A restart removes the old entry before scheduling the new one.
    cancel();
    m_interval = interval < Clock::Duration::zero() ? Clock::Duration::zero() : interval;
    m_mode = mode;
    m_active = true;
    clock.schedule(this, clock.nowMs() + m_interval.count());
}

void Timer::cancel() {
    if (!m_active) return;
    m_active = false;
    Clock::instance().unschedule(this);
}

}  // namespace fw
