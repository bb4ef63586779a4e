#pragma once

#include "life_guard.h"

#include <QWidget>

namespace fw {

class Navigator;

// The base of every screen page. A page is open while it is on a navigator's stack (or not
// yet pushed) and closed from the moment it is removed from the stack or destroyed; it
// never opens again. Await through `guard` so a coroutine stops when its page has closed.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QWidget *parent = nullptr);
    ~Page() override;

    bool isClosed() const { return m_closed; }
    // The navigator whose stack holds the page; null before it is pushed and once closed.
    Navigator *navigator() const;

    // A back request (Escape, Alt+Left, the mouse's back button, a back control) reaches
    // the top page first. Return true when the page has dealt with it (for instance by
    // asking whether to leave); false lets the navigator pop the page.
    virtual bool onBackRequested();

    // The guard of the page, for the parts of it that are widgets of their own (a tab).
    const LifeGuard &lifeGuard() const { return guard; }

signals:
    // Emitted once, when the page closes.
    void closed();

private:
    friend class Navigator;
    void markClosed();

    bool m_closed = false;
    Navigator *m_navigator = nullptr;

protected:
    // Declared after the state it reads when it is made.
    LifeGuard guard{this};
};

}  // namespace fw
