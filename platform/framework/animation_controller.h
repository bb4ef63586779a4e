#pragma once

#include "clock.h"

#include <QObject>

#include <optional>

namespace fw {

class FrameTicker;
class Timer;

// Runs a value between 0 and 1 over a duration on the framework clock: updated at every
// frame and set exactly to its target when the run's time is up (so a run of 300 ms has
// completed after 300 ms of virtual time, not at the next frame). A run from the middle
// takes the matching share of the duration.
class AnimationController final : public QObject {
    Q_OBJECT
public:
    enum class Status {
        Dismissed,  // stopped at 0
        Forward,    // heading for 1 (or stopped on the way)
        Reverse,    // heading for 0 (or stopped on the way)
        Completed,  // stopped at 1
    };
    Q_ENUM(Status)

    explicit AnimationController(Clock::Duration duration = Clock::Duration{0}, QObject *parent = nullptr);
    ~AnimationController() override;

    Clock::Duration duration() const { return m_duration; }
    // Applies from the next run on.
    void setDuration(Clock::Duration duration);

    double value() const { return m_value; }
    // Stops any run and jumps to the value (clamped to [0, 1]).
    void setValue(double value);
    void reset() { setValue(0); }

    Status status() const { return m_status; }
    bool isAnimating() const;
    bool isCompleted() const { return m_status == Status::Completed; }
    bool isDismissed() const { return m_status == Status::Dismissed; }

    // Runs to 1 (from `from` when given, else from the current value).
    void forward(std::optional<double> from = std::nullopt);
    // Runs to 0 (from `from` when given, else from the current value).
    void reverse(std::optional<double> from = std::nullopt);
    // Runs to `target`, over `duration` when given, else the share of the controller's.
    void animateTo(double target, std::optional<Clock::Duration> duration = std::nullopt);
    // Runs without end from the current value: 0 to 1 and again from 0, or, with `reverse`,
    // 0 to 1 and back to 0, each way taking the duration.
    void repeat(bool reverse = false);
    // Stops where it is; the status stays as it was.
    void stop();

signals:
    void valueChanged(double value);
    void statusChanged(fw::AnimationController::Status status);
    // Reached 1 at the end of a run.
    void completed();

private:
    enum class Run { None, To, Repeat };

    void runTo(double target, Clock::Duration duration, Status direction);
    void onFrame();
    void finishRun();
    void updateValue(double value);
    void updateStatus(Status status);
    void settleStatus(Status direction);

    Clock::Duration m_duration;
    double m_value = 0;
    Status m_status = Status::Dismissed;
    Run m_run = Run::None;
    double m_from = 0;
    double m_to = 0;
    std::int64_t m_start = 0;
    std::int64_t m_runMs = 0;
    bool m_repeatReverse = false;
    FrameTicker *m_ticker;
    Timer *m_endTimer;
};

}  // namespace fw
