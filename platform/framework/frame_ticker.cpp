/*
 * Registers the ticker with the shared clock while it is active. The flag makes repeated start()
 * or stop() calls no-ops, and destruction unregisters the ticker.
 */
#include "frame_ticker.h"

#include "clock.h"

namespace fw {

FrameTicker::FrameTicker(QObject *parent) : QObject(parent) {}

FrameTicker::~FrameTicker() { stop(); }

void FrameTicker::start() {
    if (m_active) return;
    m_active = true;
    Clock::instance().addTicker(this);
}

void FrameTicker::stop() {
    if (!m_active) return;
    m_active = false;
    Clock::instance().removeTicker(this);
}

}  // namespace fw
