/*
 * Queues bar options and shows them one at a time as children of the host. showNext makes a bar,
 * places it, starts its timer and fades it in. The timeout calls hideCurrent, which moves the bar
 * to m_leaving and reverses the fade. When the fade is dismissed, finishHiding deletes the bar and
 * shows the next. One controller drives both fades, and an event filter on the host re-places the
 * bars and keeps them raised.
 */
#include "message_bar_host.h"

#include "animation_controller.h"
#include "page.h"
#include "timer.h"

#include <QChildEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace fw {

MessageBarHost::MessageBarHost(QWidget *host)
    : QObject(host), m_host(host), m_timer(new Timer(this)), m_fade(new AnimationController(fadeDuration, this)) {
    host->installEventFilter(this);
    connect(m_timer, &Timer::timeout, this, &MessageBarHost::hideCurrent);
    connect(m_fade, &AnimationController::valueChanged, this, [this](double value) {
        // At most one of m_current and m_leaving is set at a time, so the fade always drives the
        // bar that is moving.
        MessageBar *bar = m_current ? m_current.data() : m_leaving.data();
        if (bar)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(bar->graphicsEffect())) effect->setOpacity(value);
    });
    connect(m_fade, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        // Dismissed means the reverse fade has reached zero, which ends the leaving bar's
        // fade-out.
        if (status == AnimationController::Status::Completed && m_current)
            m_current->setGraphicsEffect(nullptr);  // fully shown: paint it directly
        else if (status == AnimationController::Status::Dismissed && m_leaving)
            finishHiding();
    });
}

MessageBarHost::~MessageBarHost() = default;

MessageBarHost *MessageBarHost::of(QWidget *widget) {
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        // Only direct children are searched at each level, so the nearest host upward is found and
        // hosts deeper in other subtrees are never matched.
        if (auto *host = w->findChild<MessageBarHost *>(QString(), Qt::FindDirectChildrenOnly)) return host;
    }
    return new MessageBarHost(widget->window());
}

void MessageBarHost::show(MessageBar::Options options) {
    m_queue.push_back(std::move(options));
    // A bar shown while another is up or still fading out only waits in the queue; finishHiding
    // shows it later.
    if (!m_current && !m_leaving) showNext();
}

void MessageBarHost::showNext() {
    if (m_queue.empty()) return;
    auto *bar = new MessageBar(std::move(m_queue.front()), m_host);
    m_queue.pop_front();
    m_current = bar;
    auto *effect = new QGraphicsOpacityEffect(bar);
    effect->setOpacity(0);
    bar->setGraphicsEffect(effect);
    place(bar);
    bar->show();
    bar->raise();
    m_timer->start(bar->options().duration);
    m_fade->forward(0.0);
    emit barShown(bar);
}

void MessageBarHost::hideCurrent() {
    if (!m_current) return;
    m_timer->cancel();
    m_leaving = m_current;
    m_current = nullptr;
    // After a completed fade-in the effect is gone, so a new one starts at the fade's current
    // value (1 then) and the fade-out begins from full opacity. Hiding during the fade-in keeps
    // the existing effect and reverses from wherever it stands.
    if (!m_leaving->graphicsEffect()) {
        auto *effect = new QGraphicsOpacityEffect(m_leaving);
        effect->setOpacity(m_fade->value());
        m_leaving->setGraphicsEffect(effect);
    }
    m_fade->reverse();
}

void MessageBarHost::finishHiding() {
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
    }
    m_leaving = nullptr;
    showNext();
}

void MessageBarHost::clear() {
    m_queue.clear();
    m_timer->cancel();
    m_fade->stop();
    for (MessageBar *bar : {m_current.data(), m_leaving.data()}) {
        if (bar) {
            bar->hide();
            bar->deleteLater();
        }
    }
    m_current = nullptr;
    m_leaving = nullptr;
}

void MessageBarHost::place(MessageBar *bar) const {
    const MessageBar::Options &o = bar->options();
    const int left = o.floating ? o.margins.left() : 0;
    const int right = o.floating ? o.margins.right() : 0;
    const int bottom = o.floating ? o.margins.bottom() : 0;
    // For example, a floating bar with left and right margins of 15 and a bottom margin of 10, in
    // a 400x600 host, gets width 370; at 48 high its top is 600 - 10 - 48 = 542.
    const int width = std::max(0, m_host->width() - left - right);
    const int height = bar->heightForWidth(width);
    bar->setGeometry(left, m_host->height() - bottom - height, width, height);
}

bool MessageBarHost::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_host) {
        if (event->type() == QEvent::Resize) {
            for (MessageBar *bar : {m_current.data(), m_leaving.data()})
                if (bar) place(bar);
        } else if (event->type() == QEvent::ChildPolished) {
            // A page pushed onto a navigator host comes in on top; keep the bar above it.
            if (qobject_cast<Page *>(static_cast<QChildEvent *>(event)->child())) {
                for (MessageBar *bar : {m_current.data(), m_leaving.data()})
                    if (bar) bar->raise();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fw
