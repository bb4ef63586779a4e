/*
 * Named constructors: standard takes 300 ms each way, fade takes the caller's durations, none
 * takes zero.
 */
#include "transition.h"

namespace fw {

using namespace std::chrono_literals;

Transition Transition::standard() { return Transition(Kind::Standard, 300ms, 300ms); }

Transition Transition::fade(Clock::Duration in, Clock::Duration out) { return Transition(Kind::Fade, in, out); }

Transition Transition::none() { return Transition(Kind::None, 0ms, 0ms); }

}  // namespace fw
