#pragma once

#include "clock.h"

#include <QObject>

#include <cstdint>

class QTimer;

namespace fw {

// A timer on the framework clock. Its parent is its context: when the context is destroyed,
// so is the timer, and it never fires after that. A periodic timer keeps its rhythm
// (each due time is the previous one plus the interval), in real and virtual time alike.
class Timer final : public QObject {
    Q_OBJECT
public:
    enum class Mode { SingleShot, Periodic };

    explicit Timer(QObject *context);
    ~Timer() override;

    // Starts, or restarts, the timer: it falls due `interval` from now. In virtual time a
    // periodic interval below 1 ms counts as 1 ms, so advance() always ends.
    void start(Clock::Duration interval, Mode mode = Mode::SingleShot);
    void cancel();

    bool isActive() const { return m_active; }
    bool isPeriodic() const { return m_mode == Mode::Periodic; }
    Clock::Duration interval() const { return m_interval; }
    // How often it has fired since it was created.
    int firedCount() const { return m_fired; }

signals:
    void timeout();

private:
    friend class Clock;

    Clock::Duration m_interval{0};
    Mode m_mode = Mode::SingleShot;
    bool m_active = false;
    int m_fired = 0;
    std::int64_t m_due = 0;
    std::pair<std::int64_t, std::uint64_t> m_key{};
    QTimer *m_qtimer = nullptr;  // real mode only
};

}  // namespace fw
