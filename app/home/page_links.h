#pragma once

// The pages that other parts of the app build: game pages, the shell's wallet,
// profile and help tabs, and the administrator dashboard. Each builds a new one, so a
// feature opens another's page without depending on how it is made.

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

// Pushes the page `link` builds above the page holding `from`; nothing when `from` is
// on no navigator's page any more.
void open(QWidget* from, fw::Page* (*link)());

}  // namespace app::links
