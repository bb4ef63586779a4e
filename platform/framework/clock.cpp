/*
 * Keeps one process-wide time line and drives Timer timeouts and FrameTicker frames on it, either
 * from Qt timers in real mode or from explicit advance() calls in virtual mode. In real mode each
 * scheduled Timer gets its own single-shot QTimer aimed at its due time, and a shared repeating
 * QTimer emits frames while tickers are registered. In virtual mode timers wait in m_queue ordered
 * by due time, then by scheduling order. fire() reschedules periodic timers and retires one-shots
 * before emitting timeout. switchMode() moves every running timer from one mechanism to the other.
 */
#include "clock.h"

#include "frame_ticker.h"
#include "log_lines.h"
#include "timer.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace fw {

namespace {
// Frame times are multiples of this, e.g. frameAfter(40) is 48 and frameAfter(48) is 64.
constexpr std::int64_t frameMs = Clock::frameInterval.count();
// Larger than any due time, so the loop in advance() stops once neither a timer nor a ticker is
// pending.
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

// The first frame time strictly after `t`.
std::int64_t frameAfter(std::int64_t t) { return (t / frameMs + 1) * frameMs; }
}  // namespace

Clock &Clock::instance() {
    // Never destroyed: timers and tickers may still refer to it while the application object
    // and the last widgets are torn down at exit.
    static Clock *clock = new Clock;
    return *clock;
}

Clock::Clock() { m_elapsed.start(); }

// The offset is the time at the last switch to real, so after a switch at 5000 ms the restarted
// elapsed timer counts on from 5000.
std::int64_t Clock::nowMs() const { return m_virtual ? m_virtualNow : m_realOffset + m_elapsed.elapsed(); }

Clock::Duration Clock::now() const { return Duration{nowMs()}; }

void Clock::useVirtualTime() { switchMode(true); }

void Clock::useRealTime() { switchMode(false); }

// Reads now in the old mode before flipping. Example: virtual at 1200 with a timer due at 1500;
// after the switch its QTimer starts with 300 ms.
void Clock::switchMode(bool toVirtual) {
    if (m_virtual == toVirtual) return;
    const std::int64_t at = nowMs();
    // A copy, because unschedule() erases from m_active during the loop.
    const std::vector<Timer *> running(m_active.begin(), m_active.end());
    for (Timer *t : running) unschedule(t);
    m_virtual = toVirtual;
    if (toVirtual) {
        m_virtualNow = at;
    } else {
        m_realOffset = at;
        m_elapsed.restart();
    }
    // Due times are on the same continuous time line, so they carry over unchanged.
    for (Timer *t : running) schedule(t, t->m_due);
    updateFrameTimer();
}

void Clock::schedule(Timer *timer, std::int64_t due) {
    timer->m_due = due;
    m_active.insert(timer);
    if (m_virtual) {
        // The sequence keeps keys unique and fires equal due times in scheduling order.
        timer->m_key = {due, ++m_sequence};
        m_queue.emplace(timer->m_key, timer);
        return;
    }
    if (!timer->m_qtimer) {
        timer->m_qtimer = new QTimer(timer);
        timer->m_qtimer->setSingleShot(true);
        timer->m_qtimer->setTimerType(Qt::PreciseTimer);
        connect(timer->m_qtimer, &QTimer::timeout, timer, [this, timer] { fire(timer); });
    }
    // Overdue timers get a delay of 0. Delays beyond int range are capped, since QTimer::start
    // takes an int.
    timer->m_qtimer->start(static_cast<int>(std::clamp<std::int64_t>(due - nowMs(), 0, std::numeric_limits<int>::max())));
}

void Clock::unschedule(Timer *timer) {
    m_active.erase(timer);
    // Erases the queue entry only if it still belongs to this timer.
    if (auto it = m_queue.find(timer->m_key); it != m_queue.end() && it->second == timer) m_queue.erase(it);
    if (timer->m_qtimer) timer->m_qtimer->stop();
}

void Clock::fire(Timer *timer) {
    if (!timer->m_active) return;
    if (timer->isPeriodic()) {
        std::int64_t step = timer->m_interval.count();
        // A zero interval would otherwise reschedule at the same instant forever inside advance().
        if (m_virtual) step = std::max<std::int64_t>(step, 1);
        // Counted from the previous due time, so beats stay on their grid. Late real tick:
        // interval 100, due 1100, now 1350 gives 1450.
        std::int64_t next = timer->m_due + step;
        if (next < nowMs())  // real time only: a late tick skips the beats it missed
            next = nowMs() + step;
        schedule(timer, next);
    } else {
        // Cleared before the emit, so the callback sees isActive() false and may restart the
        // timer.
        timer->m_active = false;
        m_active.erase(timer);
    }
    ++timer->m_fired;
    emit timer->timeout();
}

void Clock::advance(Duration by) {
    if (!m_virtual) {
        qCWarning(fw::lcFramework, "fw::Clock::advance() needs virtual time; ignored");
        return;
    }
    if (m_advancing) {
        qCWarning(fw::lcFramework, "fw::Clock::advance() called from a callback of advance(); ignored");
        return;
    }
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_advancing};
    m_advancing = true;

    // A negative duration counts as 0.
    const std::int64_t target = m_virtualNow + std::max<std::int64_t>(by.count(), 0);
    std::int64_t nextFrame = frameAfter(m_virtualNow);
    for (;;) {
        const std::int64_t timerDue = m_queue.empty() ? never : m_queue.begin()->first.first;
        std::int64_t frameDue = never;
        if (!m_tickers.empty()) {
            if (nextFrame < m_virtualNow)  // tickers came back after a pause without frames
                nextFrame = frameAfter(m_virtualNow);
            frameDue = nextFrame;
        }
        if (std::min(timerDue, frameDue) > target) break;
        // On a tie the timer fires first. Now 0, advance(40), a timer due at 16 and one ticker
        // give: the timer at 16, a frame at 16, a frame at 32, then now is set to 40.
        if (timerDue <= frameDue) {
            Timer *timer = m_queue.begin()->second;
            // Removed before fire(), which may insert a new entry for the same periodic timer.
            m_queue.erase(m_queue.begin());
            m_virtualNow = timerDue;
            fire(timer);
        } else {
            m_virtualNow = frameDue;
            nextFrame = frameDue + frameMs;
            emitFrame();
        }
    }
    m_virtualNow = target;
}

Timer *Clock::singleShot(Duration after, QObject *context, std::function<void()> callback) {
    auto *timer = new Timer(context ? context : this);
    connect(timer, &Timer::timeout, timer, [timer, callback = std::move(callback)] {
        // The callback may destroy the timer or restart it. Only a finished timer that still
        // exists is deleted, and that deletion is deferred.
        QPointer<Timer> alive(timer);
        callback();
        if (alive && !alive->isActive()) alive->deleteLater();
    });
    timer->start(after);
    return timer;
}

Timer *Clock::periodic(Duration interval, QObject *context, std::function<void(Timer &)> callback) {
    auto *timer = new Timer(context ? context : this);
    connect(timer, &Timer::timeout, timer, [timer, callback = std::move(callback)] { callback(*timer); });
    timer->start(interval, Timer::Mode::Periodic);
    return timer;
}

void Clock::addTicker(FrameTicker *ticker) {
    m_tickers.push_back(ticker);
    updateFrameTimer();
}

void Clock::removeTicker(FrameTicker *ticker) {
    std::erase(m_tickers, ticker);
    updateFrameTimer();
}

void Clock::emitFrame() {
    // Guarded copy: a ticker deleted during another ticker's tick is skipped, and tickers added
    // mid-frame wait for the next frame.
    std::vector<QPointer<FrameTicker>> tickers(m_tickers.begin(), m_tickers.end());
    for (const QPointer<FrameTicker> &ticker : tickers) {
        if (ticker && ticker->isActive()) emit ticker->tick();
    }
}

void Clock::updateFrameTimer() {
    // Virtual mode never runs the frame timer; there, frames come only from advance().
    const bool wanted = !m_virtual && !m_tickers.empty();
    if (wanted && !m_frameTimer) {
        m_frameTimer = new QTimer(this);
        m_frameTimer->setTimerType(Qt::PreciseTimer);
        m_frameTimer->setInterval(frameInterval);
        connect(m_frameTimer, &QTimer::timeout, this, &Clock::emitFrame);
    }
    if (!m_frameTimer) return;
    // Started only when idle, so a running frame timer keeps its phase.
    if (wanted && !m_frameTimer->isActive())
        m_frameTimer->start();
    else if (!wanted)
        m_frameTimer->stop();
}

}  // namespace fw
