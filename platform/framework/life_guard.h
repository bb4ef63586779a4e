#pragma once

#include "page_closed.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <utility>

namespace fw {

class Page;

// Wraps every await of a page: `auto doc = co_await guard(database.get(path));`. When the
// page has been closed by the time the awaited task finishes (removed from its navigator or
// destroyed), fw::PageClosed is thrown at the co_await instead of returning, so the rest of
// the coroutine never touches the page; an error the task ended with is replaced by
// PageClosed too, so no error handler runs for a closed page. A coroutine that nobody
// awaits just ends (QCoro keeps the exception in its task). Work the task has already
// started, such as a database write, completes anyway.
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

    template<class T>
    QCoro::Task<T> operator()(QCoro::Task<T> task) const
    {
        return guarded(m_state, std::move(task));
    }

private:
    struct State {
        bool closed = false;
    };

    // Static and given its own copy of the state: the page, and this guard with it, may be
    // gone when the coroutine resumes.
    template<class T>
    static QCoro::Task<T> guarded(std::shared_ptr<const State> state, QCoro::Task<T> task)
    {
        if (state->closed)
            throw PageClosed{};
        if constexpr (std::is_void_v<T>) {
            std::exception_ptr failure;
            try {
                co_await task;
            } catch (...) {
                failure = std::current_exception();
            }
            if (state->closed)
                throw PageClosed{};
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<T> result;
            std::exception_ptr failure;
            try {
                result.emplace(co_await task);
            } catch (...) {
                failure = std::current_exception();
            }
            if (state->closed)
                throw PageClosed{};
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*result);
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace fw
