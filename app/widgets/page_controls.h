#pragma once

// Controls that several pages build alike.

#include <QColor>
#include <QString>

class QTabBar;
class QToolButton;

namespace fw {
class Page;
}

namespace app {

// The round back arrow of a page's title bar: a back request to the page's navigator.
QToolButton* roundBackButton(fw::Page* page);

// The style of a wide button filled with a horizontal gradient, darker while pressed
// and grey while disabled.
QString gradientButtonStyle(const QColor& from, const QColor& to, int radius, const QColor& disabled);

// A turn of the mouse wheel over `bar` scrolls the page the bar sits in (the nearest
// scroll area around it) and never switches the tab.
void wheelScrollsPage(QTabBar* bar);

}  // namespace app
