#include "page_links.h"

namespace app::links {

fw::Page* aviatorGame() { return nullptr; }
fw::Page* spinGame() { return nullptr; }
fw::Page* winGo() { return nullptr; }
fw::Page* colorPrediction() { return nullptr; }
fw::Page* adminDashboard() { return nullptr; }

QWidget* walletTab() { return nullptr; }
QWidget* profileTab() { return nullptr; }
QWidget* helpTab() { return nullptr; }

}  // namespace app::links
