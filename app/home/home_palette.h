#pragma once

// The dark look the shell and its own tabs share: page and surface colours, the page's
// fill, and the style-sheet form of a colour.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include "widgets/css.h"

namespace app::home {

inline constexpr QColor pageBackground = QColor(0x12, 0x12, 0x12);
// Cards, boxes and bars that sit on the page.
inline constexpr QColor surface = QColor(0x1E, 0x1E, 0x1E);
inline constexpr QColor raisedSurface = QColor(0x2A, 0x2A, 0x2A);

using app::css;

// Fills `page` with the page background, and with `base` its lists and fields as well.
inline void fillWithPageBackground(QWidget* page, bool base) {
    QPalette dark = page->palette();
    dark.setColor(QPalette::Window, pageBackground);
    if (base) dark.setColor(QPalette::Base, pageBackground);
    page->setPalette(dark);
    page->setAutoFillBackground(true);
}

// A thin dark scroll bar that does not shout over the content.
inline QString scrollBarStyle() {
    return QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }"
        "QScrollBar::handle { background: rgba(255, 255, 255, 50); border-radius: 3px; min-height: 24px; min-width: 24px; }"
        "QScrollBar::handle:hover { background: rgba(255, 255, 255, 90); }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
}

}  // namespace app::home
