#include "life_guard.h"

#include "page.h"

namespace fw {

LifeGuard::LifeGuard(Page *page)
{
    auto state = m_state;
    if (page->isClosed())
        state->closed = true;
    QObject::connect(page, &Page::closed, page, [state] { state->closed = true; });
}

LifeGuard::~LifeGuard() { m_state->closed = true; }

void LifeGuard::check() const
{
    if (m_state->closed)
        throw PageClosed{};
}

} // namespace fw
