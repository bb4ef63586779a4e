/*
 * Builds a plain label, then sets the app font at the given pixel size, weight and spacing, and a
 * transparent style sheet with the given colour.
 */
#include "widgets/text_label.h"

#include <QLabel>

#include "widgets/paint_helpers.h"

namespace app {

QLabel* textLabel(const QString& text, int pixelSize, int weight, const QColor& colour, double spacing) {
    auto* label = plainLabel(text);
    label->setFont(paint::font(pixelSize, weight, spacing));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(colour)));
    return label;
}

}  // namespace app
