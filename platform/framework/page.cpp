/*
 * Destroying a page closes it; markClosed drops the navigator on every call but emits closed only
 * on the first.
 */
#include "page.h"

#include "navigator.h"

namespace fw {

Page::Page(QWidget *parent) : QWidget(parent) {}

Page::~Page() { markClosed(); }

Navigator *Page::navigator() const { return m_navigator; }

bool Page::onBackRequested() { return false; }

void Page::markClosed() {
    m_navigator = nullptr;
    if (m_closed) return;
    m_closed = true;
    emit closed();
}

}  // namespace fw
