#pragma once

// Pieces the profile and help tabs share: the dark backdrop, the loading view, the
// floating message bar, the transparent title bar and the tab bar over its pages (the tab
// life check is tab_guard.h).

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "home/tab_guard.h"
#include "widgets/text_label.h"

class QLabel;
class QMargins;
class QPainter;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace app::profile {

// The surface of the tabs' boxes and of their tab bars.
inline constexpr QColor surface = QColor(0x1E, 0x1E, 0x24);

// The near-black backdrop fading down to deep purple.
void paintBackdrop(QPainter& p, const QRect& area);

using app::css;
// A thin, dark vertical scroll bar for the tabs' scrolling areas.
QString scrollBarStyle();
// A vertical scroll area of these tabs, without frame or viewport fill, with the thin
// scroll bar; `areaStyle` styles the area itself.
QScrollArea* scrollArea(const QString& objectName, const QString& areaStyle);
QLabel* label(const QString& text, int pixelSize, const QColor& colour, int weight = 400, QWidget* parent = nullptr);
QLabel* icon(const QString& name, int size, const QColor& colour);
// A round icon button of the title bar.
QToolButton* iconButton(const QString& icon, const QColor& colour, const QString& objectName, const QString& tip);

// The floating bar of these tabs: 3 s, radius 10, white error or check-circle icon, a
// gap of 10, white text, red accent for a failure and green accent 700 for a success.
void showCustomSnackBar(QWidget* from, const QString& message, bool isError);

// The loading view: one centred pink-accent indicator of stroke 3 (the backdrop is the
// tab's own).
QWidget* loadingView(const QString& objectName);

// A transparent title bar with a centred title; `actions` (may be null) sits on the right.
QWidget* titleBar(const QString& title, QWidget* actions);

// Lays `tab` out as one of these tabs: `titleBar` across the top over `body`, which takes
// the rest.
void layOutTab(QWidget* tab, QWidget* titleBar, QWidget* body);
// Makes `content` a column over the backdrop, named `objectName`, `margins` in from its
// edges and `spacing` between its parts; the parts go into the column returned.
QVBoxLayout* contentColumn(QWidget* content, const QString& objectName, const QMargins& margins, int spacing);

// A tab bar whose tabs share its width, the selected one white over a pink-accent line.
// The mouse wheel over it scrolls the page.
QTabBar* tabBar(const QString& objectName, const QStringList& tabs);
// `bar` over the `pages` it switches between, `spacing` apart; the pages take `pagesStretch`.
QWidget* tabSection(QTabBar* bar, QStackedWidget* pages, int spacing, int pagesStretch);

}  // namespace app::profile
