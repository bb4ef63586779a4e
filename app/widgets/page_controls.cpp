/*
 * Builds the controls the pages share: round icon buttons, a back button that asks the page's
 * navigator to go back, a gradient style for push buttons, and a wheel filter for tab bars. The
 * filter belongs to the bar it watches. It sends each wheel turn on to the viewport of the nearest
 * enclosing scroll area, so the turn scrolls the page instead of reaching the bar.
 */
#include "widgets/page_controls.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QTabBar>
#include <QToolButton>

#include "colors.h"
#include "icons.h"
#include "navigator.h"
#include "page.h"
#include "widgets/text_label.h"

namespace app {
namespace {

// Hands the wheel turns over a tab bar to the scroll area around it.
class WheelToPage final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every other event reaches the bar unchanged.
        if (event->type() != QEvent::Wheel) return false;
        // Walks up from the bar's parent, so the nearest enclosing scroll area is the one that
        // gets the turn.
        for (QWidget* w = static_cast<QWidget*>(watched)->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                // Sent to the viewport, where a scroll area receives its wheel events. Returning
                // true keeps the bar itself from ever handling the turn.
                QCoreApplication::sendEvent(area->viewport(), event);
                return true;
            }
        }
        event->ignore();  // outside a scroll area: on to the widgets around the bar
        return true;
    }
};

}  // namespace

QToolButton* roundIconButton(const QString& objectName, const QString& icon, const QString& tip, const RoundButtonLook& look) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(tip);
    // An empty icon name leaves the button without an icon, though the icon size below is still
    // set.
    if (!icon.isEmpty()) button->setIcon(fw::Icons::icon(icon, 24, look.colour));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(look.diameter, look.diameter);
    button->setCursor(Qt::PointingHandCursor);
    // A radius of half the diameter makes the hover background a circle; for example, a diameter
    // of 40 gives 20px. With an odd diameter, the integer division rounds down.
    QString style = QStringLiteral(
                        "QToolButton { background: transparent; border: none; border-radius: %1px; }"
                        "QToolButton:hover { background: %2; }")
                        .arg(look.diameter / 2)
                        .arg(css(look.hover));
    // A disabled button loses its hover background only when the look asks for it.
    if (look.plainWhenDisabled) style += QStringLiteral(" QToolButton:disabled { background: transparent; }");
    button->setStyleSheet(style);
    return button;
}

QToolButton* roundBackButton(fw::Page* page, const RoundButtonLook& look) {
    QToolButton* back = roundIconButton("backButton", "arrow_back", "Back", look);
    // The page is the connection's context, so the connection ends with the page. A page with no
    // navigator does nothing on a click.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (auto* nav = page->navigator()) nav->requestBack();
    });
    return back;
}

QString gradientButtonStyle(const QColor& from, const QColor& to, int radius, const QColor& disabled) {
    // The first arg call fills %1 to %3 with the colours and the second fills %4 with the radius.
    // A pressed button shows the end colour flat.
    return QStringLiteral(
               "QPushButton { color: white; border: none; border-radius: %4px;"
               "  background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, stop: 1 %2); }"
               "QPushButton:pressed { background: %2; }"
               "QPushButton:disabled { background: %3; }")
        .arg(css(from), css(to), css(disabled))
        .arg(radius);
}

// The filter is parented to the bar, so it is deleted along with the bar.
void wheelScrollsPage(QTabBar* bar) { bar->installEventFilter(new WheelToPage(bar)); }

}  // namespace app
