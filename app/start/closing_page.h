#pragma once

// An ordinary end of the program (the window closed, SIGTERM) waits until every round
// whose stake was taken has been drawn and booked, and shows that it does.

#include <QWidget>

#include <chrono>
#include <functional>

namespace engine {
class EngineView;
}

namespace app {

// How long an end waits for the rounds at the most.
inline constexpr std::chrono::seconds kCloseBound{10};

// What the window shows while it waits.
class ClosingPage final : public QWidget {
public:
    explicit ClosingPage(QWidget* parent = nullptr);
};

// The engine's close gate. With no round in play the program ends at once (false).
// Otherwise the pages are closed, each handing its round over as when the player leaves
// it, `view` shows the closing page, and `proceed` is called once every round is booked, or
// after kCloseBound at the latest (true).
bool holdCloseForRounds(engine::EngineView* view, std::function<void()> proceed);

}  // namespace app
