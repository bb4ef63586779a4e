/*
 * Supplies the look strings that PaintedOnce compares to decide when a tab bar or push button must
 * be drawn into its picture again.
 */
#include "widgets/painted_once.h"

#include <QCursor>

namespace app {

QString StillTabBar::look() const {
    // The style marks the tab under the pointer.
    const int hovered = underMouse() ? tabAt(mapFromGlobal(QCursor::pos())) : -1;
    QString look = QStringLiteral("%1|%2|").arg(currentIndex()).arg(hovered);
    // Each tab adds its text and its enabled flag, joined by a 0x1f separator and ended by '|'.
    for (int i = 0; i < count(); ++i) look += tabText(i) + QChar(u'\x1f') + QString::number(isTabEnabled(i)) + u'|';
    return look;
}

QString StillPushButton::look() const {
    return QStringLiteral("%1|%2|%3|%4|%5x%6|")
               .arg(isDown())
               .arg(isChecked())
               .arg(icon().cacheKey())
               .arg(isFlat())
               .arg(iconSize().width())
               .arg(iconSize().height()) +
           text();
}

}  // namespace app
