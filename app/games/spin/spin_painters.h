#pragma once

// The pictures of the spin wheel page: the segment table both the game and the wheel
// read, and the painters of the wheel, the pointer and the confetti. Each painter draws
// into the rectangle (0, 0, width, height) it is given and knows nothing of the game.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>

namespace fw {
class Random;
}

namespace app::spin {

enum class Emblem { star, diamond, flame, rupee, crossedDisc, barredDisc };

struct Segment {
    double value;  // the multiplier paid
    const char* text;
    int weight;
    QColor color;
    Emblem icon;
};

// In wheel order (clockwise from three o'clock) and draw order.
inline const std::array<Segment, 7>& segments() {
    static const std::array<Segment, 7> table{{
        {2.5, "2.5x", 5, QColor(0xFF6A1B9A), Emblem::star},
        {2.0, "2x", 10, QColor(0xFF1976D2), Emblem::diamond},
        {1.5, "1.5x", 15, QColor(0xFF43A047), Emblem::diamond},
        {1.2, "1.2x", 20, QColor(0xFF009688), Emblem::flame},
        {1.0, "1x", 25, QColor(0xFFFFB300), Emblem::rupee},
        {0.0, "0x", 30, QColor(0xFF616161), Emblem::crossedDisc},
        {-1.0, "-1x", 15, QColor(0xFFE53935), Emblem::barredDisc},
    }};
    return table;
}

// The rest angle (degrees, clockwise, in [0, 360)) that puts the pointer at the top over
// segment `index`, `fraction` of the segment's width past its leading edge.
double restAngle(int index, double fraction);
// The segment under the pointer when the wheel is turned clockwise by `degrees`.
int segmentUnderPointer(double degrees);

class WheelPainter {
public:
    void paint(QPainter& p, QSizeF size) const;

    // Where a segment's label and emblem are centred, for a wheel of the given size.
    static QPointF labelCentre(int index, QSizeF size);
    static QPointF emblemCentre(int index, QSizeF size);

private:
    static void _drawStar(QPainter& p, QPointF c, const QColor& fill);
    static void _drawDiamond(QPainter& p, QPointF c, const QColor& fill);
    static void _drawFlame(QPainter& p, QPointF c, const QColor& fill);
};

class PointerPainter {
public:
    void paint(QPainter& p, QSizeF size) const;
};

// A still scatter of 100 pieces, drawn from the generator it is given.
class ConfettiPainter {
public:
    explicit ConfettiPainter(fw::Random& random) : random_(random) {}
    void paint(QPainter& p, QSizeF size) const;

    static constexpr int pieceCount = 100;

private:
    fw::Random& random_;
};

}  // namespace app::spin
