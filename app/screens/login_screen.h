#pragma once

// The sign-in page for players and administrators.

#include <memory>

#include "page.h"

namespace app {

class LoginScreen final : public fw::Page {
public:
    LoginScreen();
    ~LoginScreen() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace app
