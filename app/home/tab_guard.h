#pragma once

// The life check of the tabs the home shell holds (wallet, profile, help): a tab is no
// page of its own, so its coroutines ask the page around it whether it has closed.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

#include "page.h"

namespace app {

// A tab is closed once it is gone or the page holding it has closed.
bool tabClosed(const QPointer<QWidget>& tab);
// The page holding `tab`; null when there is none.
const fw::Page* tabPage(const QPointer<QWidget>& tab);

// Like a page's life guard, and through the guard of the page holding the tab: the await
// ends with fw::PageClosed when that page closes, and the co_await throws it when the tab
// has closed by the time `task` ends, whatever the task ended with.
template <class T>
QCoro::Task<T> tabGuard(QPointer<QWidget> tab, QCoro::Task<T> task) {
    if (tabClosed(tab)) throw fw::PageClosed{};
    const fw::Page* page = tabPage(tab);
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        if (page)
            result.emplace(co_await page->lifeGuard()(std::move(task)));
        else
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
