#pragma once

// The home shell: the signed-in player's five tabs under a bottom bar.

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

#include "page.h"

namespace app {

class HomeScreen final : public fw::Page {
public:
    HomeScreen();
    ~HomeScreen() override;

protected:
    // Asks whether to leave the application instead of closing the shell.
    bool onBackRequested() override;

private:
    // Reads the player's record once; on success the five tabs are made, otherwise the
    // shell says why and offers another try or the way back to the login.
    QCoro::Task<> _loadUserData();
    void _onItemTapped(int index);
    // The exit question; true when the player chose to leave.
    QCoro::Task<bool> _onWillPop();

    QCoro::Task<> leaveOnConfirm();
    QCoro::Task<> backToLogin();
    void showLoading();
    void showFailure(const QString& reason);
    void showTabs();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace app
