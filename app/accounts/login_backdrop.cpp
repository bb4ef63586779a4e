#include "accounts/login_backdrop.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "colors.h"
#include "theme.h"
#include "widgets/paint_helpers.h"

namespace app {
namespace {

constexpr double kGridStep = 30.0;

// The glow's circle: centred at (w / 2, 0.3 h) with radius 0.4 w, in its bounding square.
QRectF glowSquare(QSizeF size) {
    const double radius = 0.4 * size.width();
    const QPointF centre(size.width() / 2, 0.3 * size.height());
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

}  // namespace

double GamingBackgroundPainter::glowOpacity() const { return 0.3 * std::abs(std::sin(2.0 * std::numbers::pi * t_)); }

int GamingBackgroundPainter::glowStep() const { return static_cast<int>(glowOpacity() * 256); }

QRect GamingBackgroundPainter::glowBounds(QSizeF size) {
    // The gradient has faded out 0.8 of the square's side below its top middle: the lower
    // part of the circle stays dark whatever the glow's strength.
    QRectF lit = glowSquare(size);
    lit.setHeight(0.8 * lit.height());
    return lit.toAlignedRect().adjusted(-2, -2, 2, 2);
}

void GamingBackgroundPainter::paint(QPainter& p, QSizeF size) const {
    const double w = size.width(), h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // The gradient and the grid do not move: drawn once per page size.
    paint::opaqueBackdrop(p, QStringLiteral("login-background"), size.toSize(), [&](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        QLinearGradient base(0, 0, w, h);
        base.setColorAt(0.0, QColor(10, 10, 31));
        base.setColorAt(0.5, QColor(26, 7, 33));
        base.setColorAt(1.0, QColor(36, 0, 40));
        q.fillRect(QRectF(0, 0, w, h), base);
        q.setPen(QPen(fw::Theme::withOpacity(fw::colors::purple, 0.1), 0.5));
        for (double y = 0; y < h; y += kGridStep) q.drawLine(QPointF(0, y), QPointF(w, y));
        for (double x = 0; x < w; x += kGridStep) q.drawLine(QPointF(x, 0), QPointF(x, h));
    });

    // The gradient starts at the top middle of the circle's square and reaches 0.8 of
    // its side, so the brightest part sits above the circle's centre.
    const QRectF square = glowSquare(size);
    if (square.width() > 0) {
        // Only the glow's strength changes from frame to frame: the circle is drawn once
        // at full strength and laid over at the current opacity.
        const QImage& circle = paint::cachedLayer(p, "login-glow", square.size().toSize() + QSize(2, 2), [&](QPainter& q) {
            q.setRenderHint(QPainter::Antialiasing);
            const QRectF local(1, 1, square.width(), square.height());
            QRadialGradient glow(QPointF(local.center().x(), local.top()), 0.8 * local.width());
            glow.setColorAt(0.0, fw::colors::purple);
            glow.setColorAt(1.0, fw::colors::transparent);
            q.setPen(Qt::NoPen);
            q.setBrush(glow);
            q.drawEllipse(local);
        });
        p.setOpacity(glowOpacity());
        p.drawImage(square.topLeft() - QPointF(1, 1), circle);
    }
    p.restore();
}

}  // namespace app
