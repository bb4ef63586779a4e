/*
 * Draws the fortune wheel, its pointer and the confetti with QPainter, and converts between wheel
 * rotations and segment indices. Angles run clockwise from the 3 o'clock direction, as screen y
 * points down, so 270 degrees is the top where the pointer sits. Segment i covers i to i+1 spans
 * from there, both in the sectors drawn and in the label positions. restAngle and
 * segmentUnderPointer are inverses: a rotation from restAngle(i, f) reads back as segment i for
 * any f in [0, 1). Every painter saves and restores the painter state, and the wheel's geometry
 * comes from the width alone.
 */
#include "games/spin/spin_painters.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "colors.h"
#include "random.h"
#include "widgets/paint_helpers.h"

namespace app::spin {
namespace {

constexpr double kPi = std::numbers::pi;

double segmentDegrees() { return 360.0 / static_cast<double>(segments().size()); }

// Returns a point in the middle of segment index's span, at share of the radius. Example with
// seven segments: index 1 gives angle 1.5 × 51.43 ≈ 77 degrees, just right of straight down.
QPointF onRadius(int index, QSizeF size, double share) {
    const double n = static_cast<double>(segments().size());
    const double a = 2 * kPi / n;
    const double m = index * a + a / 2;
    const QPointF c(size.width() / 2, size.height() / 2);
    const double r = size.width() / 2 * share;
    return c + QPointF(r * std::cos(m), r * std::sin(m));
}

void centredText(QPainter& p, const QString& text, const QFont& font, QPointF centre, const QColor& colour) {
    const QFontMetricsF metrics(font);
    // The box is 2 px wider on each side than the measured text, and AlignCenter centres the
    // glyphs inside it.
    const QRectF box(centre.x() - metrics.horizontalAdvance(text) / 2 - 2, centre.y() - metrics.height() / 2,
                     metrics.horizontalAdvance(text) + 4, metrics.height());
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// A wheel point at (index + fraction) spans reaches the pointer after turning 270 minus that
// angle. Example with seven segments, index 2, fraction 0.5: 270 − 128.57 = 141.43. fmod can
// return a negative value, which is moved into [0, 360). For index 6, fraction 0.9, −84.86 becomes
// 275.14.
double restAngle(int index, double fraction) {
    const double angle = std::fmod(270.0 - (index + fraction) * segmentDegrees(), 360.0);
    return angle < 0 ? angle + 360.0 : angle;
}

int segmentUnderPointer(double degrees) {
    // The wheel angle under the pointer is the one that the turn carries to 270 degrees.
    double phi = std::fmod(270.0 - degrees, 360.0);
    if (phi < 0) phi += 360.0;
    // Example: 141.43 gives phi 128.57, and 128.57 / 51.43 = 2.5, so segment 2. The modulo folds a
    // quotient that rounds up to the segment count back to segment 0.
    return static_cast<int>(phi / segmentDegrees()) % static_cast<int>(segments().size());
}

// ---- WheelPainter ----

QPointF WheelPainter::labelCentre(int index, QSizeF size) { return onRadius(index, size, 0.7); }
QPointF WheelPainter::emblemCentre(int index, QSizeF size) { return onRadius(index, size, 0.4); }

void WheelPainter::paint(QPainter& p, QSizeF size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c(size.width() / 2, size.height() / 2);
    const double r = size.width() / 2;
    const QRectF disc(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const double n = static_cast<double>(segments().size());
    const double spanDeg = 360.0 / n;

    // The 5 px ring is stroked first, and the translucent fill then covers its inner half. The
    // sectors cover the disc but not the outer half of the ring.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(fw::colors::black, 5));
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(fw::colors::black54);
    p.drawEllipse(disc);

    const QFont label = paint::font(18, QFont::Bold);
    for (int i = 0; i < static_cast<int>(segments().size()); ++i) {
        const Segment& s = segments()[static_cast<std::size_t>(i)];
        // Qt measures arcs counter-clockwise; the wheel's angles run clockwise.
        QPainterPath sector(c);
        // Each sector is filled without a pen and then outlined in a separate pass, so the outline
        // is drawn over the fill.
        sector.arcTo(disc, -i * spanDeg, -spanDeg);
        sector.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(s.color);
        p.drawPath(sector);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(fw::colors::black26, 2));
        p.drawPath(sector);

        // The label with a soft shadow: a few faint copies around the (1, 1) offset.
        const QPointF at = labelCentre(i, size);
        const QString text = QString::fromUtf8(s.text);
        for (const QPointF d : {QPointF(1, 1), QPointF(0, 1), QPointF(1, 0), QPointF(2, 2), QPointF(0, 2), QPointF(2, 0)})
            centredText(p, text, label, at + d, QColor(0, 0, 0, 70));
        // The white label goes last so it sits on top of its shadow copies.
        centredText(p, text, label, at, fw::colors::white);

        const QPointF e = emblemCentre(i, size);
        p.setPen(Qt::NoPen);
        p.setBrush(fw::colors::white70);
        // A light disc with radius 15 backs the emblem so it stands out against the segment
        // colour.
        p.drawEllipse(e, 15, 15);
        switch (s.icon) {
            case Emblem::star:
                _drawStar(p, e, s.color);
                break;
            case Emblem::diamond:
                _drawDiamond(p, e, s.color);
                break;
            case Emblem::flame:
                _drawFlame(p, e, s.color);
                break;
            case Emblem::rupee:
                centredText(p, QStringLiteral("₹"), paint::font(16, QFont::Bold), e, s.color);
                break;
            case Emblem::crossedDisc:
            case Emblem::barredDisc: {
                p.setPen(Qt::NoPen);
                p.setBrush(s.color);
                p.drawEllipse(e, 8, 8);
                p.setPen(QPen(fw::colors::white, 2));
                // Both disc emblems share the filled disc. Only the white stroke differs: a
                // diagonal cross-line or a horizontal bar.
                if (s.icon == Emblem::crossedDisc)
                    p.drawLine(e + QPointF(-7, -7), e + QPointF(7, 7));
                else
                    p.drawLine(e + QPointF(-5, 0), e + QPointF(5, 0));
                break;
            }
        }
    }
    p.restore();
}

void WheelPainter::_drawStar(QPainter& p, QPointF c, const QColor& fill) {
    QPainterPath path;
    // Ten vertices alternate between outer radius 10 and inner radius 4, 36 degrees apart. They
    // start at −90 degrees, so the first tip points straight up.
    for (int j = 0; j < 10; ++j) {
        const double radius = j % 2 == 0 ? 10 : 4;
        const double angle = j * kPi / 5 - kPi / 2;
        const QPointF point = c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        if (j == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.fillPath(path, fill);
}

void WheelPainter::_drawDiamond(QPainter& p, QPointF c, const QColor& fill) {
    QPainterPath path;
    // A square turned 45 degrees, with a half-diagonal of 8 px.
    path.moveTo(c.x(), c.y() - 8);
    path.lineTo(c.x() + 8, c.y());
    path.lineTo(c.x(), c.y() + 8);
    path.lineTo(c.x() - 8, c.y());
    path.closeSubpath();
    p.fillPath(path, fill);
}

void WheelPainter::_drawFlame(QPainter& p, QPointF c, const QColor& fill) {
    const double x = c.x(), y = c.y();
    QPainterPath path;
    // Four quadratic curves that mirror each other about the vertical axis, from the tip at y −
    // 9.6 down to the base at y + 8.
    path.moveTo(x, y - 9.6);
    path.quadTo(x + 6.4, y - 2.4, x + 4, y);
    path.quadTo(x + 5.6, y + 4, x, y + 8);
    path.quadTo(x - 5.6, y + 4, x - 4, y);
    path.quadTo(x - 6.4, y - 2.4, x, y - 9.6);
    path.closeSubpath();
    p.fillPath(path, fill);
}

// ---- PointerPainter ----

void PointerPainter::paint(QPainter& p, QSizeF size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    QPainterPath triangle;
    // The apex is at the top centre and the base spans the full width at the bottom. The vertical
    // gradient darkens toward the base.
    triangle.moveTo(w / 2, 0);
    triangle.lineTo(w, h);
    triangle.lineTo(0, h);
    triangle.closeSubpath();
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, fw::colors::amber700);
    fill.setColorAt(1, fw::colors::amber900);
    p.fillPath(triangle, fill);
    p.strokePath(triangle, QPen(fw::colors::amber800, 2));
    p.restore();
}

// ---- ConfettiPainter ----

void ConfettiPainter::paint(QPainter& p, QSizeF size) const {
    static const QColor palette[] = {QColor(0xFFF44336), QColor(0xFF2196F3), QColor(0xFF4CAF50), QColor(0xFFFFEB3B),
                                     QColor(0xFF9C27B0), QColor(0xFFFF9800), QColor(0xFFE91E63)};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // New random positions are drawn on every call, so each repaint scatters the pieces afresh.
    // Sizes range from 5 to 15 px. About half of the pieces become circles of diameter s1 and the
    // rest become s1 × s2 rectangles.
    for (int i = 0; i < pieceCount; ++i) {
        const double u1 = random_.nextDouble(), u2 = random_.nextDouble(), u3 = random_.nextDouble(), u4 = random_.nextDouble();
        const double x = u1 * size.width(), y = u2 * size.height();
        const double s1 = 5 + 10 * u3, s2 = 5 + 10 * u4;
        p.setBrush(palette[random_.nextInt(7)]);
        if (random_.nextInt(2) == 1)
            p.drawEllipse(QPointF(x, y), s1 / 2, s1 / 2);
        else
            p.drawRect(QRectF(x, y, s1, s2));
    }
    p.restore();
}

}  // namespace app::spin
