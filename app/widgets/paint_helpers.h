#pragma once

// Small painting pieces several screens share.

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QPainter>
#include <QRectF>
#include <QRegion>
#include <QImage>
#include <QString>

#include <functional>

namespace app::paint {

// An opacity derived from an animation, kept within 0 to 1 (elastic curves leave it).
inline double safeOpacity(double value) { return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value; }

// A soft glow around a rounded shape: blur and spread as the screens give them,
// drawn as a few widening, fading outlines behind the shape.
void glow(QPainter& p, const QRectF& shape, double radius, const QColor& color, double blur, double spread);

// Text filled with a horizontal gradient across its own width, centred at `centre`.
void gradientText(QPainter& p, const QString& text, const QFont& font, QPointF centre, const QGradientStops& stops);

// The title gradient of the splash and the login card: light cyan, purple, pink, light orange.
QGradientStops titleStops();

QFont font(int pixelSize, int weight = QFont::Normal, double letterSpacing = 0.0, const QString& family = {});

// Calls `draw` once for each rectangle of `region` with the painter clipped to it. A
// region of many small pieces (specks that moved) as one clip makes the raster engine
// hand its fills to worker threads; a rectangle at a time it draws them itself.
void eachRect(QPainter& p, const QRegion& region, const std::function<void(const QRect&)>& draw);

// Draws `draw` once into a transparent image of `size` (at the painter's pixel ratio)
// and keeps it under `key`, for layers that stay the same from frame to frame; the
// pages animate at 60 Hz and must not redraw what has not changed.
const QImage& cachedLayer(QPainter& p, const QString& key, QSize size, const std::function<void(QPainter&)>& draw);

// A page's backdrop that covers every pixel and never changes (a gradient across the
// window): drawn once per size under `key` and copied over what is there, not blended.
// Filling such a gradient at 1280 x 720 costs more than the rest of a still page.
void opaqueBackdrop(QPainter& p, const QString& key, QSize size, const std::function<void(QPainter&)>& draw);

}  // namespace app::paint
