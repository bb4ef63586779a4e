/*
 * Makes a frameless scroll area with a transparent viewport and content and a slim, rounded,
 * translucent vertical bar.
 */
#include "widgets/transparent_scroll_area.h"

#include <QScrollArea>

namespace app {

QScrollArea* transparentScrollArea() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The child selector reaches the viewport and the content widget inside it, and zero-height
    // add and sub lines take away the bar's arrow buttons.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QScrollBar:vertical { background: transparent; width: 8px; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 50); border-radius: 4px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    return scroll;
}

}  // namespace app
