/*
 * Draws the shared painted effects from cached images. glow and gradientText each turn their look
 * into a key and paint it once through cachedLayer. cachedLayer keeps one image per key, size and
 * pixel ratio within a byte budget, dropping the oldest first. opaqueBackdrop copies such a layer
 * over its target without blending. eachRect runs a drawing once per rectangle of a region, and
 * titleStops and font build values the screens share.
 */
#include "widgets/paint_helpers.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>

#include <cmath>
#include <deque>

#include "colors.h"

namespace app::paint {

void glow(QPainter& p, const QRectF& shape, double radius, const QColor& color, double blur, double spread) {
    // Drawn once at full strength per shape and laid over at the colour's opacity,
    // which is what changes from frame to frame.
    const double margin = spread + blur;
    // The image covers the shape plus the margin on every side, rounded up, with one spare pixel.
    // For example, a 100 x 40 shape with blur 6 and spread 2 gives a margin of 8 and a 117 x 57
    // image.
    const QSize size(static_cast<int>(std::ceil(shape.width() + 2 * margin)) + 1,
                     static_cast<int>(std::ceil(shape.height() + 2 * margin)) + 1);
    // color.rgb() leaves out alpha, so every opacity of one colour shares a single layer. The
    // alpha is applied instead when the layer is laid down below.
    const QString key =
        QString("glow|%1|%2|%3|%4|%5x%6").arg(radius).arg(color.rgb()).arg(blur).arg(spread).arg(shape.width()).arg(shape.height());
    const QImage& image = cachedLayer(p, key, size, [&](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(Qt::NoPen);
        const QRectF inner(margin, margin, shape.width(), shape.height());
        const int steps = 8;
        // Draws the outermost ring first. At i = 8 the ring grows by spread + blur with alpha (1 -
        // 8/9) / 8 * 2 ≈ 0.028. At i = 1 it grows by spread + blur/8 with alpha ≈ 0.22. The
        // overlapping rings darken toward the shape.
        for (int i = steps; i >= 1; --i) {
            const double grow = spread + blur * i / steps;
            QColor c = color;
            c.setAlphaF((1.0 - static_cast<double>(i) / (steps + 1)) / steps * 2.0);
            q.setBrush(c);
            q.drawRoundedRect(inner.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        }
    });
    p.save();
    p.setOpacity(p.opacity() * color.alphaF());
    p.drawImage(QPointF(shape.left() - margin, shape.top() - margin), image);
    p.restore();
}

void gradientText(QPainter& p, const QString& text, const QFont& font, QPointF centre, const QGradientStops& stops) {
    // The outline of a display font is costly to build and fill; each look is drawn once.
    QString key = "text|" + text + "|" + font.key();
    for (const auto& [at, colour] : stops) key += QString("|%1:%2").arg(at).arg(colour.rgba());
    // Text boxes are kept in this static table for the life of the process, under the same key as
    // the layer. The path is built here only to measure a look not yet seen.
    static QHash<QString, QRectF> boxes;
    auto box = boxes.find(key);
    if (box == boxes.end()) {
        QPainterPath path;
        path.addText(0, 0, font, text);
        box = boxes.insert(key, path.boundingRect());
    }
    const QRectF b = *box;
    // One spare pixel on each side keeps antialiased edges inside the image. The path is shifted
    // by 1 - left and 1 - top, so its box starts at (1, 1).
    const QSize size(static_cast<int>(std::ceil(b.width())) + 2, static_cast<int>(std::ceil(b.height())) + 2);
    const QImage& image = cachedLayer(p, key, size, [&](QPainter& q) {
        QPainterPath path;
        path.addText(1 - b.left(), 1 - b.top(), font, text);
        QLinearGradient g(QPointF(1, 0), QPointF(1 + b.width(), 0));
        g.setStops(stops);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(Qt::NoPen);
        q.setBrush(g);
        q.drawPath(path);
    });
    // Puts the centre of the text box on `centre`; the -1 takes off the one-pixel border.
    p.drawImage(QPointF(centre.x() - b.width() / 2 - 1, centre.y() - b.height() / 2 - 1), image);
}

void eachRect(QPainter& p, const QRegion& region, const std::function<void(const QRect&)>& draw) {
    // A single rectangle needs no clip change and is drawn through its bounding rect. An empty
    // region still calls draw once, with an empty rectangle.
    if (region.rectCount() <= 1) {
        draw(region.boundingRect());
        return;
    }
    for (const QRect& r : region) {
        p.save();
        p.setClipRect(r);
        draw(r);
        p.restore();
    }
}

const QImage& cachedLayer(QPainter& p, const QString& key, QSize size, const std::function<void(QPainter&)>& draw) {
    static QHash<QString, QImage> cache;
    static std::deque<QString> order;  // oldest first
    static qsizetype bytes = 0;
    // Window sizes and looks come and go: the oldest layers make room. The budget holds
    // a few pages' worth of layers (a whole-window layer at 1280 x 720 is 3.5 MB), so the
    // ones a page draws at every frame are not pushed out by one another.
    constexpr qsizetype budget = 96 * 1024 * 1024;
    // A painter with no device counts as ratio 1. The ratio is part of the key, so a different
    // screen ratio gets its own layer.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QString fullKey = QString("%1|%2x%3@%4").arg(key).arg(size.width()).arg(size.height()).arg(ratio);
    auto it = cache.find(fullKey);
    // A hit returns the stored image without touching `order`, so eviction follows the age of
    // insertion, not the last use.
    if (it != cache.end()) return *it;
    // Counts 4 bytes for each pixel of the scaled image. For example, 1280 x 720 at ratio 1 is
    // 3,686,400 bytes.
    const qsizetype needed = qsizetype(size.width() * ratio) * qsizetype(size.height() * ratio) * 4;
    // Evicts the oldest layers until the new one fits. A layer larger than the whole budget
    // empties the cache and is still stored.
    while (!order.empty() && bytes + needed > budget) {
        bytes -= cache.take(order.front()).sizeInBytes();
        order.pop_front();
    }
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter q(&image);
        draw(q);
    }
    bytes += image.sizeInBytes();
    order.push_back(fullKey);
    // The returned reference points into the static hash. A later insert or eviction may move or
    // free it, so the caller must draw with it before calling again.
    return *cache.insert(fullKey, image);
}

void opaqueBackdrop(QPainter& p, const QString& key, QSize size, const std::function<void(QPainter&)>& draw) {
    const QImage& image = cachedLayer(p, key, size, draw);
    p.save();
    // Source mode replaces the pixels under the backdrop instead of blending with them; this is
    // enough only because the backdrop covers every pixel.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), image);
    p.restore();
}

QGradientStops titleStops() {
    return {{0.1, QColor(0xE0, 0xF7, 0xFA)}, {0.4, fw::colors::purple}, {0.7, fw::colors::pink}, {0.9, QColor(0xFF, 0xCC, 0x80)}};
}

QFont font(int pixelSize, int weight, double letterSpacing, const QString& family) {
    // An empty family falls back to Roboto. A letter spacing of zero leaves the font's own spacing
    // untouched.
    QFont f(family.isEmpty() ? QStringLiteral("Roboto") : family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

}  // namespace app::paint
