/*
 * Each link function makes a fresh page or tab with new and returns it; open finds the navigator
 * around a widget and pushes the page a link builds.
 */
#include "home/page_links.h"

#include "admin/admin_dashboard.h"
#include "games/colour/color_prediction.h"
#include "games/crash/aviator_game.h"
#include "games/number/wingo_game.h"
#include "games/spin/spin_game.h"
#include "money/wallet/wallet_screen.h"
#include "navigator.h"
#include "profile/help_screen.h"
#include "profile/profile_screen.h"

namespace app::links {

fw::Page* aviatorGame() { return new AviatorGameScreen; }
fw::Page* spinGame() { return new SpinGameScreen; }
fw::Page* winGo() { return new WinGoScreen; }
fw::Page* colorPrediction() { return new ColorPredictionGameScreen; }
fw::Page* adminDashboard() { return new AdminDashboard; }

QWidget* walletTab() { return new WalletScreen; }
QWidget* profileTab() { return new ProfileScreen; }
QWidget* helpTab() { return new HelpPage; }

void open(QWidget* from, fw::Page* (*link)()) {
    // link() runs only after a navigator is found, so no page is built for a widget that is on no
    // page.
    if (fw::Navigator* navigator = fw::Navigator::of(from)) navigator->push(link());
}

}  // namespace app::links
