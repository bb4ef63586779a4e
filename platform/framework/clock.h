#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class QTimer;

namespace fw {

class Timer;
class FrameTicker;

// The one source of time for app code. Timers, delays and animation frames all go through
// it, so a test can switch the process to virtual time and advance it without sleeping.
//
// Real mode: timers are QTimers, frames come from a 16 ms precise QTimer while any
// FrameTicker is active, and now() follows a monotonic QElapsedTimer.
// Virtual mode: nothing happens by itself; advance(d) moves now() forward and, on the way,
// fires every due timer in time order (timers started by those callbacks included, when
// they fall due within the same advance) and emits a frame at every multiple of 16 ms.
//
// now() never goes backwards, also across a switch of mode; timers that are running at a
// switch keep their remaining time.
class Clock final : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration frameInterval{16};

    static Clock &instance();

    // Milliseconds since the clock started.
    Duration now() const;

    bool isVirtual() const { return m_virtual; }
    void useVirtualTime();
    void useRealTime();

    // Virtual mode only: moves time forward by `by`, firing what falls due on the way.
    // advance(0ms) fires the timers that are already due.
    void advance(Duration by);

    // A one-shot timer owned by `context` (it dies with it); it deletes itself after firing.
    // The returned pointer may be used to cancel it before then.
    Timer *singleShot(Duration after, QObject *context, std::function<void()> callback);

    // A periodic timer owned by `context`; the callback gets the timer, so it can cancel it.
    Timer *periodic(Duration interval, QObject *context, std::function<void(Timer &)> callback);

private:
    friend class Timer;
    friend class FrameTicker;

    Clock();

    std::int64_t nowMs() const;
    void schedule(Timer *timer, std::int64_t due);
    void unschedule(Timer *timer);
    void fire(Timer *timer);
    void addTicker(FrameTicker *ticker);
    void removeTicker(FrameTicker *ticker);
    void emitFrame();
    void updateFrameTimer();
    void switchMode(bool toVirtual);

    using Key = std::pair<std::int64_t, std::uint64_t>;  // due time, order of scheduling
    bool m_virtual = false;
    bool m_advancing = false;
    std::int64_t m_virtualNow = 0;
    std::int64_t m_realOffset = 0;
    QElapsedTimer m_elapsed;
    std::uint64_t m_sequence = 0;
    std::map<Key, Timer *> m_queue;  // virtual mode: pending timers in firing order
    std::set<Timer *> m_active;      // both modes: every running timer
    std::vector<FrameTicker *> m_tickers;
    QTimer *m_frameTimer = nullptr;  // real mode frame source
};

}  // namespace fw
