/*
 * Small painting helpers: a soft glow built from stacked rounded rectangles, text filled with a
 * horizontal gradient and centred on a point, the title's gradient stops, and a font builder with
 * a default family.
 */
#include "paint_helpers.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include "colors.h"

namespace app::paint {

void glow(QPainter& p, const QRectF& shape, double radius, const QColor& color, double blur, double spread) {
    p.save();
    p.setPen(Qt::NoPen);
    const int steps = 8;
    // Layers are drawn outermost first. Layer i grows by spread + blur·i/8 and gets alpha × (1 −
    // i/9) × 2/8, so at full alpha the outer ring has about 0.028 and the inner about 0.22, and
    // the overlaps brighten towards the shape.
    for (int i = steps; i >= 1; --i) {
        const double grow = spread + blur * i / steps;
        QColor c = color;
        c.setAlphaF(color.alphaF() * (1.0 - static_cast<double>(i) / (steps + 1)) / steps * 2.0);
        p.setBrush(c);
        p.drawRoundedRect(shape.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    p.restore();
}

void gradientText(QPainter& p, const QString& text, const QFont& font, QPointF centre, const QGradientStops& stops) {
    QPainterPath path;
    // The text is laid out at the origin first and then shifted so that its bounding-box centre
    // lands on centre.
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    path.translate(centre.x() - box.center().x(), centre.y() - box.center().y());
    const QRectF placed = path.boundingRect();
    // The gradient spans the placed path from left to right, so the stops run across the glyphs
    // themselves and not across the whole device.
    QLinearGradient g(placed.topLeft(), placed.topRight());
    g.setStops(stops);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

QGradientStops titleStops() {
    return {{0.1, QColor(0xE0, 0xF7, 0xFA)}, {0.4, fw::colors::purple}, {0.7, fw::colors::pink}, {0.9, QColor(0xFF, 0xCC, 0x80)}};
}

QFont font(int pixelSize, int weight, double letterSpacing, const QString& family) {
    // An empty family means Roboto; a letter spacing of zero keeps the font's own spacing.
    QFont f(family.isEmpty() ? QStringLiteral("Roboto") : family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

}  // namespace app::paint
