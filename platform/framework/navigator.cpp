/*
 * Keeps the pages with their transitions in a vector, top last, and plays one transition at a time
 * on an AnimationController. Each operation finishes any running transition first. It then records
 * in Running which page moves, which covered pages to hide and which removed pages to delete, and
 * runs the controller forward to enter or in reverse to pop. An application-wide event filter
 * turns back keys and buttons into requestBack.
 */
#include "navigator.h"

#include "animation_controller.h"
#include "curve.h"
#include "dialog_layer.h"
#include "page.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace fw {

Navigator::Navigator(QWidget *parent) : QWidget(parent), m_controller(new AnimationController({}, this)) {
    connect(m_controller, &AnimationController::valueChanged, this, &Navigator::applyEffect);
    connect(m_controller, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::Completed || status == AnimationController::Status::Dismissed) finishTransition();
    });
    // The filter is installed on the application, so back input reaches the navigator whichever
    // widget has focus; isBackRequest keeps only widgets of this window.
    qApp->installEventFilter(this);
}

Navigator::~Navigator() {
    // Children are deleted after this body, removed pages waiting for deletion among them:
    // stop listening to every page first.
    m_running.reset();
    m_stack.clear();
    // Every direct child page, whether on the stack or waiting for deletion, is disconnected so
    // its destroyed signal no longer reaches forget, and is then marked closed.
    for (Page *page : findChildren<Page *>(QString(), Qt::FindDirectChildrenOnly)) {
        disconnect(page, nullptr, this, nullptr);
        page->markClosed();
    }
}

Navigator *Navigator::of(const QWidget *widget) {
    // The search starts at the parent, so a navigator passed in finds the one enclosing it, not
    // itself.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w)) return navigator;
    }
    return nullptr;
}

Page *Navigator::top() const { return m_stack.empty() ? nullptr : m_stack.back().page; }

QList<Page *> Navigator::pages() const {
    QList<Page *> list;
    for (const Entry &e : m_stack) list.append(e.page);
    return list;
}

void Navigator::adopt(Page *page) {
    Q_ASSERT_X(page && !page->isClosed() && !page->m_navigator, "fw::Navigator", "push a new, open page");
    page->setParent(this);
    page->m_navigator = this;
    page->setGeometry(rect());
    // A page deleted from elsewhere is taken off the stack and out of the running transition by
    // forget.
    connect(page, &QObject::destroyed, this, [this, page] { forget(page); });
}

void Navigator::close(Page *page) {
    // A removed page stays painted during its transition but lets clicks through to the page
    // beneath.
    page->setAttribute(Qt::WA_TransparentForMouseEvents);
    page->markClosed();
}

void Navigator::push(Page *page, Transition transition) {
    finishTransition();
    enter(page, transition, {});
}

void Navigator::replace(Page *page, Transition transition) {
    finishTransition();
    std::vector<Page *> removed;
    if (!m_stack.empty()) {
        removed.push_back(m_stack.back().page);
        m_stack.pop_back();
        close(removed.back());
    }
    enter(page, transition, std::move(removed));
}

void Navigator::removeUntil(Page *page, const std::function<bool(Page *)> &keep, Transition transition) {
    finishTransition();
    std::vector<Page *> removed;
    // For example, with stack [A, B, C] and keep true only for A, C and then B are closed and
    // deleted after the transition, and the new page goes above A.
    while (!m_stack.empty() && !keep(m_stack.back().page)) {
        removed.push_back(m_stack.back().page);
        m_stack.pop_back();
        close(removed.back());
    }
    enter(page, transition, std::move(removed));
}

void Navigator::enter(Page *page, const Transition &transition, std::vector<Page *> removed) {
    Running running;
    running.moving = page;
    running.kind = transition.kind();
    running.entering = true;
    // What was visible stays visible under the new page until it has come in.
    if (!m_stack.empty()) running.hideAfter.push_back(m_stack.back().page);
    running.deleteAfter = std::move(removed);

    adopt(page);
    m_stack.push_back({page, transition});
    page->raise();
    page->show();
    emit stackChanged();
    start(std::move(running), transition.inDuration());
}

bool Navigator::pop() {
    finishTransition();
    if (!canPop()) return false;
    const Entry leaving = m_stack.back();
    m_stack.pop_back();
    close(leaving.page);
    // The page beneath is shown before the transition starts, so it is visible as the leaving page
    // fades; raising the leaving page keeps it painted on top.
    m_stack.back().page->show();
    leaving.page->raise();

    Running running;
    running.moving = leaving.page;
    running.kind = leaving.transition.kind();
    running.entering = false;
    running.deleteAfter.push_back(leaving.page);
    emit stackChanged();
    start(std::move(running), leaving.transition.outDuration());
    return true;
}

void Navigator::start(Running running, Clock::Duration duration) {
    const bool entering = running.entering;
    m_controller->stop();
    m_controller->setValue(entering ? 0.0 : 1.0);
    m_controller->setDuration(running.kind == Transition::Kind::None ? Clock::Duration{0} : duration);
    m_running = std::move(running);
    // Paints the starting frame now: the setValue above ran while m_running was empty, so
    // applyEffect returned early then.
    applyEffect(m_controller->value());
    if (entering)
        m_controller->forward();
    else
        m_controller->reverse();
}

void Navigator::applyEffect(double t) {
    if (!m_running || !m_running->moving) return;
    Page *page = m_running->moving;
    if (m_running->kind == Transition::Kind::None) return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
    }
    if (m_running->kind == Transition::Kind::Fade) {
        effect->setOpacity(t);
        return;
    }
    // Standard: up from a quarter of the height while fading in; the way out runs backwards.
    static const Curve opacity = Curve::easeIn();
    static const Curve position = Curve::fastOutSlowIn();
    effect->setOpacity(opacity.transform(t));
    // For example, at t = 0 in an 800-pixel-high navigator the page sits 200 pixels down, and at t
    // = 1 it sits at 0; popping runs t from 1 to 0, so the page sinks as it fades.
    page->move(0, static_cast<int>(std::lround(0.25 * height() * (1 - position.transform(t)))));
}

void Navigator::finishTransition() {
    if (!m_running) return;
    // m_running is cleared before the controller stops, so a reentrant call into this method finds
    // nothing left to finish.
    Running done = std::move(*m_running);
    m_running.reset();
    m_controller->stop();
    if (Page *page = done.moving) {
        page->setGraphicsEffect(nullptr);
        page->setGeometry(rect());
    }
    for (Page *page : done.hideAfter) {
        // A covered page is hidden only when it is not the top again, as when the page pushed over
        // it was deleted during the transition.
        if (page != top()) page->hide();
    }
    for (Page *page : done.deleteAfter) {
        page->hide();
        page->deleteLater();
    }
}

void Navigator::forget(Page *page) {
    // The size comparison tells whether the page was on the stack; a page that was only waiting
    // for deletion leaves the stack unchanged, so no stackChanged is emitted.
    const auto before = m_stack.size();
    std::erase_if(m_stack, [page](const Entry &e) { return e.page == page; });
    if (m_running) {
        if (m_running->moving == page) m_running->moving = nullptr;
        std::erase(m_running->hideAfter, page);
        std::erase(m_running->deleteAfter, page);
    }
    if (m_stack.size() != before) {
        if (Page *now = top()) now->show();
        emit stackChanged();
    }
}

void Navigator::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    for (QObject *child : children()) {
        // Every child page, including one still fading out, keeps the full size; the running
        // effect is then re-applied because the Standard offset scales with height.
        if (auto *page = qobject_cast<Page *>(child)) page->setGeometry(rect());
    }
    if (m_running) applyEffect(m_controller->value());
}

bool Navigator::requestBack() {
    // An open dialog takes every back request, so the page and the stack stay untouched while it
    // is open.
    if (DialogLayer *layer = DialogLayer::find(this); layer && layer->isOpen()) {
        layer->handleBackRequest();
        return true;
    }
    Page *page = top();
    if (!page) return false;
    if (page->onBackRequested()) return true;
    return pop();
}

bool Navigator::isBackRequest(QObject *watched, QEvent *event) const {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
            // Auto-repeat is ignored so that holding Escape does not pop one page after another.
            if (key->isAutoRepeat()) return false;
            if (!((key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
                  (key->key() == Qt::Key_Left && modifiers == Qt::AltModifier)))
                return false;
            break;
        }
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() != Qt::BackButton) return false;
            break;
        default:
            return false;
    }
    // Only widgets: the same input also passes through the window object on its way.
    const auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->window() == window();
}

bool Navigator::eventFilter(QObject *watched, QEvent *event) {
    if (isBackRequest(watched, event)) {
        requestBack();
        // The event is consumed whether or not requestBack took it, so a back key never also
        // reaches the focused widget.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace fw
