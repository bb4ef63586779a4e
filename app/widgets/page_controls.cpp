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
        if (event->type() != QEvent::Wheel) return false;
        for (QWidget* w = static_cast<QWidget*>(watched)->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                return true;
            }
        }
        event->ignore();  // outside a scroll area: on to the widgets around the bar
        return true;
    }
};

}  // namespace

QToolButton* roundBackButton(fw::Page* page) {
    auto* back = new QToolButton;
    back->setObjectName("backButton");
    back->setToolTip("Back");
    back->setIcon(fw::Icons::icon("arrow_back", 24, fw::colors::white));
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(44, 44);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 22px; }"
                                       "QToolButton:hover { background: rgba(255, 255, 255, 20); }"));
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (auto* nav = page->navigator()) nav->requestBack();
    });
    return back;
}

QString gradientButtonStyle(const QColor& from, const QColor& to, int radius, const QColor& disabled) {
    return QStringLiteral("QPushButton { color: white; border: none; border-radius: %4px;"
                          "  background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, stop: 1 %2); }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton:disabled { background: %3; }")
        .arg(css(from), css(to), css(disabled))
        .arg(radius);
}

void wheelScrollsPage(QTabBar* bar) { bar->installEventFilter(new WheelToPage(bar)); }

}  // namespace app
