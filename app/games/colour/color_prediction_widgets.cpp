/*
 * Paints the win confetti: 100 pieces at random points across `size`. Each piece has every colour
 * channel at least 150 and a high alpha, and is either a dot or a tall strip. All of it is drawn
 * from the given generator, so the same seed repeats the same scatter.
 */
#include "games/colour/color_prediction_widgets.h"

#include "random.h"

namespace app {

void ColorPredictionConfettiPainter::paint(QPainter& p, QSizeF size, fw::Random& random) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 100; ++i) {
        const double x = random.nextDouble() * size.width();
        const double y = random.nextDouble() * size.height();
        const int alpha = 200 + random.nextInt(55);
        const int red = 150 + random.nextInt(105), green = 150 + random.nextInt(105), blue = 150 + random.nextInt(105);
        // s is 2 plus up to 6, giving a dot s across or a strip s wide and 3s tall, centred on (x,
        // y).
        const double s = 2 + 6 * random.nextDouble();
        p.setBrush(QColor(red, green, blue, alpha));
        if (random.nextBool())
            p.drawEllipse(QPointF(x, y), s / 2, s / 2);
        else
            p.drawRect(QRectF(x - s / 2, y - 1.5 * s, s, 3 * s));
    }
    p.restore();
}

}  // namespace app
