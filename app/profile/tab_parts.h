#pragma once

// Pieces the profile and help tabs share: the dark backdrop, the loading view, the
// floating message bar and the transparent title bar (the tab life check is tab_guard.h).

#include <QColor>
#include <QString>
#include <QWidget>

#include "home/tab_guard.h"
#include "widgets/text_label.h"

class QLabel;
class QPainter;
class QPushButton;
class QToolButton;

namespace app::profile {

// The near-black backdrop fading down to deep purple.
void paintBackdrop(QPainter& p, const QRect& area);

using app::css;
// A thin, dark vertical scroll bar for the tabs' scrolling areas.
QString scrollBarStyle();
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

}  // namespace app::profile
