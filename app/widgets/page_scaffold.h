#pragma once

// The frame a page builds its content in: the title bar across its top and the
// scrolling column under it.

#include <QMargins>
#include <Qt>

class QScrollArea;
class QWidget;

namespace app {

// Lays `bar` out as a page's title bar, 56 high: `title` in the middle of the bar within
// `margins` and, over its ends, `left` and `right` (either may be null). Returns `bar`.
// The title sits there with `titleAlignment`; with none it fills the bar between the
// margins and places its text itself. The profile and help tabs keep 16 on the left and a
// title that fills the bar, so their titles lie 4 right of the middle, as they always did.
QWidget* titleBar(QWidget* bar, QWidget* title, QWidget* left, QWidget* right = nullptr, const QMargins& margins = QMargins(8, 0, 8, 0),
                  Qt::Alignment titleAlignment = Qt::AlignCenter);

// A transparent scroll area showing `column`, `margins` in from the area's edges, centred
// and no wider than `maxWidth`.
QScrollArea* scrollingColumn(QWidget* column, int maxWidth, const QMargins& margins);

}  // namespace app
