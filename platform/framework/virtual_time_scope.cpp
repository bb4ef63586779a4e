/*
 * Records whether time was already virtual, so leaving the scope switches back only when it was
 * not.
 */
#include "virtual_time_scope.h"

namespace fw {

VirtualTimeScope::VirtualTimeScope() : m_wasVirtual(Clock::instance().isVirtual()) { Clock::instance().useVirtualTime(); }

VirtualTimeScope::~VirtualTimeScope() {
    if (!m_wasVirtual) Clock::instance().useRealTime();
}

}  // namespace fw
