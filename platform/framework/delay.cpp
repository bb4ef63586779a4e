#include "delay.h"

#include "page_closed.h"
#include "timer.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <memory>

namespace fw {

namespace {

struct DelayState {
    std::coroutine_handle<> waiter;
    QMetaObject::Connection contextWatch;
    bool contextGone = false;
    bool resumed = false;
};

void resume(const std::shared_ptr<DelayState> &state) {
    if (state->resumed) return;
    state->resumed = true;
    QObject::disconnect(state->contextWatch);
    state->waiter.resume();
}

class DelayAwaiter {
public:
    DelayAwaiter(Clock::Duration after, QObject *context) : m_after(after), m_context(context) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter) {
        m_state->waiter = waiter;
        auto state = m_state;
        Clock &clock = Clock::instance();
        clock.singleShot(m_after, m_context, [state] { resume(state); });
        if (m_context) {
            // The timer died with the context; resume from the event loop rather than from
            // inside the context's destructor.
            state->contextWatch = QObject::connect(m_context, &QObject::destroyed, &clock, [state, &clock] {
                state->contextGone = true;
                QMetaObject::invokeMethod(
                    &clock, [state] { resume(state); }, Qt::QueuedConnection);
            });
        }
    }

    void await_resume() const {
        if (m_state->contextGone) throw PageClosed{};
    }

private:
    Clock::Duration m_after;
    QObject *m_context;
    std::shared_ptr<DelayState> m_state = std::make_shared<DelayState>();
};

}  // namespace

QCoro::Task<> delay(Clock::Duration after, QObject *context) {
    // A named awaiter: g++ 12 destroys a temporary awaiter in a QCoro co_await twice.
    DelayAwaiter awaiter{after, context};
    co_await awaiter;
}

}  // namespace fw
