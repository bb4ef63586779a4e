#pragma once

#include "clock.h"

namespace fw {

// Switches the process-wide clock to virtual time for the lifetime of the scope and back to
// what it was afterwards. For tests: nothing fires until advance() is called.
class VirtualTimeScope final {
public:
    VirtualTimeScope();
    ~VirtualTimeScope();
    VirtualTimeScope(const VirtualTimeScope &) = delete;
    VirtualTimeScope &operator=(const VirtualTimeScope &) = delete;

    void advance(Clock::Duration by) { Clock::instance().advance(by); }
    Clock::Duration now() const { return Clock::instance().now(); }

private:
    bool m_wasVirtual;
};

}  // namespace fw
