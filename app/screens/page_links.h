#pragma once

// The pages that other parts of the app build: game pages, the shell's wallet,
// profile and help tabs, and the administrator dashboard. Each gives null until its
// page exists, and a caller that gets null stays where it is.

class QWidget;

namespace fw {
class Page;
}

namespace app::links {

fw::Page* aviatorGame();
fw::Page* spinGame();
fw::Page* winGo();
fw::Page* colorPrediction();
fw::Page* adminDashboard();

QWidget* walletTab();
QWidget* profileTab();
QWidget* helpTab();

}  // namespace app::links
