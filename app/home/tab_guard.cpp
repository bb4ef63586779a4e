/*
 * Walks a tab's parent chain to the first fw::Page and wraps a tab's void task in that page's life
 * guard, ending in fw::PageClosed once the tab is gone.
 */
#include "home/tab_guard.h"

#include "page.h"

namespace app {

const fw::Page* tabPage(const QPointer<QWidget>& tab) {
    for (const QWidget* w = tab ? tab->parentWidget() : nullptr; w; w = w->parentWidget())
        if (const auto* page = qobject_cast<const fw::Page*>(w)) return page;
    return nullptr;
}

bool tabClosed(const QPointer<QWidget>& tab) {
    if (!tab) return true;
    const fw::Page* page = tabPage(tab);
    return page && page->isClosed();
}

QCoro::Task<> tabGuard(QPointer<QWidget> tab, QCoro::Task<> task) {
    if (tabClosed(tab)) throw fw::PageClosed{};
    const fw::Page* page = tabPage(tab);
    std::exception_ptr failure;
    try {
        if (page)
            co_await page->lifeGuard()(std::move(task));
        else
            co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the caught failure, so a closed tab ends with fw::PageClosed even when the
    // task itself threw.
    if (tabClosed(tab)) throw fw::PageClosed{};
    if (failure) std::rethrow_exception(failure);
}

}  // namespace app
