/*
 * Builds the pages and tabs that other parts of the app open. Each call returns a newly allocated
 * widget with no parent, so its lifetime rests with whoever receives it.
 */
#include "page_links.h"

#include "admin_dashboard.h"
#include "aviator_game.h"
#include "color_prediction.h"
#include "help_screen.h"
#include "profile_screen.h"
#include "spin_game.h"
#include "wallet_screen.h"
#include "wingo_game.h"

namespace app::links {

fw::Page* aviatorGame() { return new AviatorGameScreen; }
fw::Page* spinGame() { return new SpinGameScreen; }
fw::Page* winGo() { return new WinGoScreen; }
fw::Page* colorPrediction() { return new ColorPredictionGameScreen; }
fw::Page* adminDashboard() { return new AdminDashboard; }

QWidget* walletTab() { return new WalletScreen; }
QWidget* profileTab() { return new ProfileScreen; }
QWidget* helpTab() { return new HelpPage; }

}  // namespace app::links
