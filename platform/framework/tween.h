#pragma once

#include "animation_controller.h"
#include "curve.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace fw {

// Straight-line blends used by Tween; t may leave [0, 1] when a curve overshoots.
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline QPointF lerp(const QPointF &a, const QPointF &b, double t) { return a + (b - a) * t; }
inline QSizeF lerp(const QSizeF &a, const QSizeF &b, double t) { return a + (b - a) * t; }
// Channel by channel, clamped to valid colours.
inline QColor lerp(const QColor &a, const QColor &b, double t) {
    auto channel = [t](int x, int y) { return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()), channel(a.alpha(), b.alpha()));
}

// Maps a controller's value (0 to 1) to a value between `begin` and `end` through a curve.
template <class T>
class Tween final {
public:
    Tween(T begin, T end, Curve curve = Curve()) : m_begin(begin), m_end(end), m_curve(std::move(curve)) {}

    T at(double t) const { return lerp(m_begin, m_end, m_curve.transform(t)); }
    T evaluate(const AnimationController &controller) const { return at(controller.value()); }

    const T &begin() const { return m_begin; }
    const T &end() const { return m_end; }
    const Curve &curve() const { return m_curve; }

private:
    T m_begin;
    T m_end;
    Curve m_curve;
};

}  // namespace fw
