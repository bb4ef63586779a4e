#pragma once

// The life check of the tabs the home shell holds (wallet, profile, help): a tab is no
// page of its own, so its coroutines ask the page around it whether it has closed.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

#include "page_closed.h"

namespace app {

// A tab is closed once it is gone or the page holding it has closed.
bool tabClosed(const QPointer<QWidget>& tab);

// Like a page's life guard: throws fw::PageClosed at the co_await when the tab has
// closed by the time `task` ends, whatever the task ended with.
template <class T>
QCoro::Task<T> tabGuard(QPointer<QWidget> tab, QCoro::Task<T> task) {
    if (tabClosed(tab)) throw fw::PageClosed{};
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        result.emplace(co_await task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (tabClosed(tab)) throw fw::PageClosed{};
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

QCoro::Task<> tabGuard(QPointer<QWidget> tab, QCoro::Task<> task);

}  // namespace app
