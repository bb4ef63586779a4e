#include "widgets/text_label.h"

#include <QLabel>

#include "widgets/paint_helpers.h"

namespace app {

QString css(const QColor& c) { return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); }

QLabel* textLabel(const QString& text, int pixelSize, int weight, const QColor& colour, double spacing) {
    auto* label = plainLabel(text);
    label->setFont(paint::font(pixelSize, weight, spacing));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(colour)));
    return label;
}

}  // namespace app
