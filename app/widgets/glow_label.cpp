#include "widgets/glow_label.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "widgets/paint_helpers.h"

namespace app {

GlowLabel::GlowLabel(const QString& text, const QColor& glow, double blurRadius, QWidget* parent)
    : QLabel(text, parent), glow_(glow), blurRadius_(blurRadius) {
    setTextFormat(Qt::PlainText);
}

void GlowLabel::paintEvent(QPaintEvent* event) {
    if (rendering_) QLabel::paintEvent(event);
}

void GlowLabel::paintGlow(QPainter& p) {
    if (isHidden() || size().isEmpty()) return;
    // The shadow effect's blur reaches its radius beyond the text on every side.
    const int pad = static_cast<int>(std::ceil(blurRadius_));
    const QSize padded = size() + QSize(2 * pad, 2 * pad);
    const QString key = QStringLiteral("glow-label|%1|%2|%3|%4|%5|%6")
                            .arg(text(), font().key())
                            .arg(palette().color(foregroundRole()).rgba())
                            .arg(alignment())
                            .arg(glow_.rgba())
                            .arg(blurRadius_);
    const QImage& image = paint::cachedLayer(p, key, padded, [&](QPainter& q) {
        // The text as the effect sees it: the label drawn alone on a transparent picture.
        const qreal ratio = q.device()->devicePixelRatioF();
        QPixmap source(size() * ratio);
        source.setDevicePixelRatio(ratio);
        source.fill(Qt::transparent);
        rendering_ = true;
        render(&source, QPoint(), QRegion(), QWidget::DrawChildren);
        rendering_ = false;
        // Qt's own drop-shadow effect, so the glow is the one the effect would draw.
        QGraphicsScene scene;
        QGraphicsPixmapItem* item = scene.addPixmap(source);
        auto* shadow = new QGraphicsDropShadowEffect;
        shadow->setColor(glow_);
        shadow->setBlurRadius(blurRadius_);
        shadow->setOffset(0, 0);
        item->setGraphicsEffect(shadow);
        const QRectF area(-pad, -pad, padded.width(), padded.height());
        scene.render(&q, QRectF(QPointF(0, 0), QSizeF(padded)), area, Qt::IgnoreAspectRatio);
    });
    p.drawImage(QPointF(pos() - QPoint(pad, pad)), image);
}

}  // namespace app
