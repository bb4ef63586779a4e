/*
 * Decides whether a tab widget still has a live owner, and wraps void tasks so that their outcome
 * reaches only a tab that is still open.
 */
#include "tab_guard.h"

#include "page.h"

namespace app {

bool tabClosed(const QPointer<QWidget>& tab) {
    if (!tab) return true;
    // Walks up the parents to the nearest fw::Page and asks that page; a tab with no page above it
    // counts as open.
    for (const QWidget* w = tab->parentWidget(); w; w = w->parentWidget())
        if (const auto* page = qobject_cast<const fw::Page*>(w)) return page->isClosed();
    return false;
}

QCoro::Task<> tabGuard(QPointer<QWidget> tab, QCoro::Task<> task) {
    if (tabClosed(tab)) throw fw::PageClosed{};
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (tabClosed(tab)) throw fw::PageClosed{};
    if (failure) std::rethrow_exception(failure);
}

}  // namespace app
