#pragma once

// The frame a page builds its content in: the title bar across its top and the
// scrolling column under it.

#include <QMargins>

class QScrollArea;
class QWidget;

namespace app {

// Lays `bar` out as a page's title bar, 56 high: `title` in the middle of the whole bar and,
// over its ends, `left` and `right` (either may be null). Returns `bar`.
QWidget* titleBar(QWidget* bar, QWidget* title, QWidget* left, QWidget* right = nullptr);

// A transparent scroll area showing `column`, `margins` in from the area's edges, centred
// and no wider than `maxWidth`.
QScrollArea* scrollingColumn(QWidget* column, int maxWidth, const QMargins& margins);

}  // namespace app
