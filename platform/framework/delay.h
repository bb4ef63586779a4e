#pragma once

#include "clock.h"

#include <QCoro/QCoroTask>

class QObject;

namespace fw {

// Resumes the awaiting coroutine `after` from now on the framework clock (virtual time
// included). When `context` is destroyed first, the coroutine is resumed at the next turn
// of the event loop with fw::PageClosed thrown at the co_await, so it unwinds without
// touching the context. A null context never ends early.
QCoro::Task<> delay(Clock::Duration after, QObject *context);

}  // namespace fw
