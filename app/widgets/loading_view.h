#pragma once

// The view a page shows while its data loads.

#include <QString>

class QWidget;

namespace app {

// `indicator` alone in the middle of the view.
QWidget* loadingView(const QString& objectName, QWidget* indicator);

// `indicator` and, `gap` below it, `caption`, the two together in the middle of the view.
QWidget* loadingView(const QString& objectName, QWidget* indicator, QWidget* caption, int gap);

}  // namespace app
