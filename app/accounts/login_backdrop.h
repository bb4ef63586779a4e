#pragma once

// The login page's backdrop, drawn from one animation value.

#include <QPainter>
#include <QRect>
#include <QSizeF>

namespace app {

// A near-black diagonal gradient, a faint purple grid and a purple glow above the
// middle of the page that swells and fades twice in each cycle of t (0 to 1).
class GamingBackgroundPainter {
public:
    explicit GamingBackgroundPainter(double t) : t_(t) {}

    void paint(QPainter& p, QSizeF size) const;
    // Only a new value changes the picture.
    [[nodiscard]] bool shouldRepaint(const GamingBackgroundPainter& old) const { return old.t_ != t_; }

    [[nodiscard]] double t() const { return t_; }
    // The glow's opacity at its brightest point: 0.3 |sin 2πt|.
    [[nodiscard]] double glowOpacity() const;
    // The raster painter lays the glow over in steps of 1/256 of opacity: two values of
    // the same step draw the glow's pixels alike, so only a new step needs them drawn again.
    [[nodiscard]] int glowStep() const;
    // Where the glow can change pixels on a page of `size`.
    [[nodiscard]] static QRect glowBounds(QSizeF size);

private:
    double t_;
};

}  // namespace app
