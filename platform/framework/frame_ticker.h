#pragma once

#include <QObject>

namespace fw {

// Animation frames from the framework clock: while started, tick() is emitted once per
// frame (every 16 ms; in virtual time at every multiple of 16 ms that advance() passes).
// Read Clock::instance().now() in the slot for the frame's time.
class FrameTicker final : public QObject {
    Q_OBJECT
public:
    explicit FrameTicker(QObject *parent = nullptr);
    ~FrameTicker() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }

signals:
    void tick();

private:
    bool m_active = false;
};

}  // namespace fw
