#pragma once

#include "page_closed.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace fw {

class Page;

namespace detail {

// One guarded await in flight: the coroutine waiting on it, resumed once, either by the
// awaited task's end or by the page's closing, whichever comes first.
struct GuardedWait {
    std::coroutine_handle<> waiter;
    bool finished = false;  // the awaited task has ended
    bool resumed = false;

    void resumeOnce() {
        if (resumed || !waiter) return;
        resumed = true;
        std::exchange(waiter, {}).resume();
    }
};

template <class T>
struct GuardedOutcome : GuardedWait {
    std::optional<T> value;
    std::exception_ptr failure;
};

template <>
struct GuardedOutcome<void> : GuardedWait {
    std::exception_ptr failure;
};

// Awaited as a named object (g++ 12 destroys a temporary awaiter twice); it holds the
// outcome by shared pointer, so copies of it share one.
template <class T>
struct GuardedAwaiter {
    std::shared_ptr<GuardedOutcome<T>> outcome;

    bool await_ready() const noexcept { return outcome->finished; }
    void await_suspend(std::coroutine_handle<> waiter) { outcome->waiter = waiter; }
    void await_resume() const noexcept {}
};

// Runs `task` to its end on its own, whoever still waits for it, and records how it ended.
template <class T>
QCoro::Task<> runToEnd(std::shared_ptr<GuardedOutcome<T>> outcome, QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->finished = true;
    outcome->resumeOnce();
}

}  // namespace detail

// Wraps every await of a page: `auto doc = co_await guard(database.get(path));`. When the
// page closes (removed from its navigator or destroyed), every await still waiting through
// its guard ends at the next turn of the event loop: fw::PageClosed is thrown at the co_await
// instead of returning, so the rest of the coroutine never touches the page and its frame
// is released, whether or not the awaited work ever ends. That work goes on by itself: a
// database write that was sent completes anyway, and a task that must outlive the page (a
// round's booking) still runs to its end. A task that ends after the page has closed ends in
// PageClosed too, an error included, so no error handler runs for a closed page. A coroutine
// that nobody awaits just ends (QCoro keeps the exception in its task).
class LifeGuard final {
public:
    explicit LifeGuard(Page *page);
    ~LifeGuard();
    LifeGuard(const LifeGuard &) = delete;
    LifeGuard &operator=(const LifeGuard &) = delete;

    bool isClosed() const { return m_state->closed; }
    // Throws PageClosed when the page has been closed: for code that resumes from something
    // other than a guarded task.
    void check() const;

    template <class T>
    QCoro::Task<T> operator()(QCoro::Task<T> task) const {
        return guarded(m_state, std::move(task));
    }

private:
    struct State {
        bool closed = false;
        std::vector<std::weak_ptr<detail::GuardedWait>> waiting;

        void add(const std::shared_ptr<detail::GuardedWait> &wait);
        // Marks the page closed and ends every await still waiting, from the event loop.
        void close();
    };

    // Static and given its own copy of the state: the page, and this guard with it, may be
    // gone when the coroutine resumes.
    template <class T>
    static QCoro::Task<T> guarded(std::shared_ptr<State> state, QCoro::Task<T> task) {
        if (state->closed) throw PageClosed{};
        auto outcome = std::make_shared<detail::GuardedOutcome<T>>();
        // Not awaited here: this coroutine may have to go on before the task has ended.
        detail::runToEnd(outcome, std::move(task));
        if (state->closed)  // closed by the task itself before it first waited
            throw PageClosed{};
        if (!outcome->finished) state->add(outcome);
        detail::GuardedAwaiter<T> awaiter{outcome};
        co_await awaiter;
        if (state->closed) throw PageClosed{};
        if (outcome->failure) std::rethrow_exception(outcome->failure);
        if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace fw
