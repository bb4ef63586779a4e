/*
 * Keeps each guard's closed flag and its pending guarded awaits in shared state. The page's closed
 * signal or the guard's destruction closes that state, and closing queues one resume per
 * still-waiting await, so each await throws PageClosed from the event loop.
 */
#include "life_guard.h"

#include "page.h"

#include <QCoreApplication>

#include <algorithm>

namespace fw {

LifeGuard::LifeGuard(Page *page) {
    // The lambda holds its own copy of the shared state, so it stays usable after the guard is
    // destroyed.
    auto state = m_state;
    if (page->isClosed()) state->closed = true;
    QObject::connect(page, &Page::closed, page, [state] { state->close(); });
}

LifeGuard::~LifeGuard() { m_state->close(); }

void LifeGuard::check() const {
    if (m_state->closed) throw PageClosed{};
}

void LifeGuard::State::add(const std::shared_ptr<detail::GuardedWait> &wait) {
    // Each add prunes waits that are gone or already resumed, so the list does not grow with
    // finished awaits.
    std::erase_if(waiting, [](const std::weak_ptr<detail::GuardedWait> &w) {
        const auto alive = w.lock();
        return !alive || alive->resumed;
    });
    waiting.push_back(wait);
}

void LifeGuard::State::close() {
    closed = true;
    // Closing happens inside navigator operations and destructors: the waiting coroutines
    // unwind from the event loop, not from in there.
    for (const std::weak_ptr<detail::GuardedWait> &w : std::exchange(waiting, {})) {
        if (auto wait = w.lock(); wait && !wait->resumed) {
            if (auto *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [wait] { wait->resumeOnce(); }, Qt::QueuedConnection);
            else
                wait->resumeOnce();
        }
    }
}

}  // namespace fw
