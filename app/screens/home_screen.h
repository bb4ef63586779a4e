#pragma once

// The home shell: the signed-in player's five tabs under a bottom bar.

#include <memory>

#include "page.h"

namespace app {

class HomeScreen final : public fw::Page {
public:
    HomeScreen();
    ~HomeScreen() override;

protected:
    bool onBackRequested() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace app
