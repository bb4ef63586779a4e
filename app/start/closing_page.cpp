/*
 * Holds the program's close while rounds with taken stakes are still in play. The window switches
 * to a closing message, and the real close resumes once no round is held or kCloseBound has
 * passed, whichever comes first. A static flag stops a second close request from starting another
 * wait.
 */
#include "start/closing_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "clock.h"
#include "engine_view.h"
#include "games/open_rounds.h"
#include "widgets/plain_label.h"

namespace app {

ClosingPage::ClosingPage(QWidget* parent) : QWidget(parent) {
    setObjectName("closingPage");
    setStyleSheet("#closingPage { background: #121212; } QLabel { color: white; font-size: 18px; }");
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto* text = plainLabel("Finishing the game in play…");
    text->setObjectName("closingText");
    layout->addWidget(text, 0, Qt::AlignHCenter);
}

bool holdCloseForRounds(engine::EngineView* view, std::function<void()> proceed) {
    // The flag stays set until end runs. A close request made during the wait returns true at
    // once, and its proceed is not kept.
    static bool holding = false;
    if (holding) return true;
    if (rounds::InPlay::count() == 0 || !view) return false;
    holding = true;
    auto once = std::make_shared<std::function<void()>>(std::move(proceed));
    auto end = [once] {
        // Both the timer and whenNoneHeld call end. The first call empties the stored function and
        // the second finds it null and returns.
        if (!*once) return;
        std::function<void()> go = std::exchange(*once, nullptr);
        holding = false;
        go();
    };
    // From the event loop, not inside the close request: the pages go with the content
    // they are part of, and each hands its round over.
    QPointer<engine::EngineView> target(view);
    QMetaObject::invokeMethod(
        view,
        [target, end] {
            // If the view has gone by the time the queued call runs, the close resumes at once.
            if (!target) return end();
            auto* page = new ClosingPage;
            target->setContent(page);
            // Passing the closing page as context ties the timer to that page.
            fw::Clock::instance().singleShot(kCloseBound, page, end);
            rounds::InPlay::whenNoneHeld(page, end);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace app
