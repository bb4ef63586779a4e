#pragma once

#include "message_bar.h"

#include <QObject>
#include <QPointer>

#include <deque>

class QWidget;

namespace fw {

class AnimationController;
class Timer;

// Shows message bars at the bottom of a host widget (the navigator, a page, the window),
// one at a time: a bar shown while another is up waits its turn. Each bar fades in, stays
// for its duration (counted from when it appears), fades out, and then the next one
// appears. Timing is on the framework clock.
class MessageBarHost final : public QObject {
    Q_OBJECT
public:
    static constexpr Clock::Duration fadeDuration{150};

    explicit MessageBarHost(QWidget *host);
    ~MessageBarHost() override;

    // The host on `widget` or its nearest ancestor; one is made on the window when none.
    static MessageBarHost *of(QWidget *widget);

    QWidget *host() const { return m_host; }

    void show(MessageBar::Options options);
    // Starts hiding the bar that is up (the next one follows once it has faded out).
    void hideCurrent();
    // Removes the bar that is up and every waiting one, at once.
    void clear();

    // The bar up and not yet hiding, or null.
    MessageBar *current() const { return m_current; }
    int waiting() const { return static_cast<int>(m_queue.size()); }

signals:
    void barShown(fw::MessageBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void place(MessageBar *bar) const;
    void finishHiding();

    QWidget *m_host;
    std::deque<MessageBar::Options> m_queue;
    QPointer<MessageBar> m_current;
    QPointer<MessageBar> m_leaving;
    Timer *m_timer;
    AnimationController *m_fade;
};

}  // namespace fw
