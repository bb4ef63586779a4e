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

// How a round icon button looks: a 24 px icon in `colour` on a transparent circle of
// `diameter` that lights up in `hover` under the mouse.
struct RoundButtonLook {
    QColor colour = QColor(255, 255, 255);
    int diameter = 44;
    QColor hover = QColor(255, 255, 255, 20);
    // Keeps a disabled button's circle transparent, whatever the mouse does.
    bool plainWhenDisabled = false;
};

// A round, flat icon button of a title bar. Without an `icon` the caller sets its own.
QToolButton* roundIconButton(const QString& objectName, const QString& icon, const QString& tip, const RoundButtonLook& look = {});

// The round back arrow of a page's title bar: a back request to the page's navigator.
QToolButton* roundBackButton(fw::Page* page, const RoundButtonLook& look = {});

// The style of a wide button filled with a horizontal gradient, darker while pressed
// and grey while disabled.
QString gradientButtonStyle(const QColor& from, const QColor& to, int radius, const QColor& disabled);

// A turn of the mouse wheel over `bar` scrolls the page the bar sits in (the nearest
// scroll area around it) and never switches the tab.
void wheelScrollsPage(QTabBar* bar);

}  // namespace app
