#pragma once

#include "clock.h"

namespace fw {

// How a page comes in when it is pushed and goes away when it is popped. Chosen when the
// page is pushed; the way out plays the same effect backwards over its own duration.
class Transition final {
public:
    enum class Kind {
        None,      // at once
        Standard,  // slides up a quarter of its height while fading in (down and out when leaving)
        Fade,      // fades in, fades out
    };

    // The framework's standard page transition: 300 ms each way.
    static Transition standard();
    static Transition fade(Clock::Duration in, Clock::Duration out);
    static Transition none();

    Kind kind() const { return m_kind; }
    Clock::Duration inDuration() const { return m_in; }
    Clock::Duration outDuration() const { return m_out; }

private:
    Transition(Kind kind, Clock::Duration in, Clock::Duration out) : m_kind(kind), m_in(in), m_out(out) {}

    Kind m_kind;
    Clock::Duration m_in;
    Clock::Duration m_out;
};

}  // namespace fw
