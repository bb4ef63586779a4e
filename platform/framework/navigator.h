#pragma once

#include "transition.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace fw {

class AnimationController;
class Page;

// A stack of pages filling this widget; the top one is shown. Pages are pushed, replaced
// and popped with transitions on the framework clock. A page leaves the stack closed at
// once (Page::closed), stays painted while its transition plays, and is then deleted
// (deleteLater). Starting an operation while a transition plays finishes that one first.
//
// Back requests: Escape, Alt+Left and the mouse's back button anywhere in this widget's
// window (one navigator per window) call requestBack(). An open dialog of the window's
// DialogLayer gets it first; then the top page (Page::onBackRequested); when neither takes
// it, the top page is popped if it is not the last one.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The nearest navigator that `widget` lies in.
    static Navigator *of(const QWidget *widget);

    void push(Page *page, Transition transition = Transition::standard());
    // Puts `page` in place of the top page, which is removed.
    void replace(Page *page, Transition transition = Transition::standard());
    // Pushes `page` after removing, from the top down, every page for which `keep` is false,
    // up to the first one for which it is true (none kept: `page` is the only one left).
    void removeUntil(Page *page, const std::function<bool(Page *)> &keep, Transition transition = Transition::standard());
    // Removes the top page unless it is the last one; false when nothing was popped.
    bool pop();
    bool canPop() const { return m_stack.size() > 1; }

    Page *top() const;
    int depth() const { return static_cast<int>(m_stack.size()); }
    // Bottom to top.
    QList<Page *> pages() const;
    bool isTransitioning() const { return m_running.has_value(); }

    // Returns true when something took the request.
    bool requestBack();

signals:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        Page *page;
        Transition transition;
    };
    struct Running {
        Page *moving = nullptr;  // the page coming in (push) or going out (pop)
        Transition::Kind kind = Transition::Kind::None;
        bool entering = true;
        std::vector<Page *> hideAfter;    // pages left on the stack that end up covered
        std::vector<Page *> deleteAfter;  // pages removed from the stack
    };

    void adopt(Page *page);
    void close(Page *page);
    void enter(Page *page, const Transition &transition, std::vector<Page *> removed);
    void start(Running running, Clock::Duration duration);
    void applyEffect(double t);
    void finishTransition();
    void forget(Page *page);
    bool isBackRequest(QObject *watched, QEvent *event) const;

    std::vector<Entry> m_stack;
    std::optional<Running> m_running;
    AnimationController *m_controller;
};

}  // namespace fw
