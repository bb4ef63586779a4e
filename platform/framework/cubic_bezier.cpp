#include "cubic_bezier.h"

#include <QtGlobal>

#include <cmath>

namespace fw {

namespace {
// B(t) = 3(1-t)^2 t p1 + 3(1-t) t^2 p2 + t^3, written as ((a t + b) t + c) t.
double bezier(double p1, double p2, double t) {
    const double c = 3 * p1;
    const double b = 3 * (p2 - p1) - c;
    const double a = 1 - c - b;
    return ((a * t + b) * t + c) * t;
}

double bezierSlope(double p1, double p2, double t) {
    const double c = 3 * p1;
    const double b = 3 * (p2 - p1) - c;
    const double a = 1 - c - b;
    return (3 * a * t + 2 * b) * t + c;
}

constexpr double precision = 1e-12;
}  // namespace

CubicBezier::CubicBezier(double x1, double y1, double x2, double y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {
    Q_ASSERT_X(x1 >= 0 && x1 <= 1 && x2 >= 0 && x2 <= 1, "fw::CubicBezier", "x control points must lie in [0, 1]");
}

double CubicBezier::xAt(double t) const { return bezier(m_x1, m_x2, t); }
double CubicBezier::yAt(double t) const { return bezier(m_y1, m_y2, t); }
double CubicBezier::dxAt(double t) const { return bezierSlope(m_x1, m_x2, t); }

double CubicBezier::solveParameter(double x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;

    // Newton converges in a handful of steps wherever the slope is not tiny.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = xAt(t) - x;
        if (std::fabs(error) < precision) return t;
        const double slope = dxAt(t);
        if (std::fabs(slope) < 1e-6) break;
        const double next = t - error / slope;
        if (next < 0 || next > 1) break;
        t = next;
    }

    // x(t) is monotonic on [0, 1]: bisection always finds it.
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 100 && hi - lo > precision; ++i) {
        const double value = xAt(t);
        if (std::fabs(value - x) < precision) return t;
        if (value < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return t;
}

double CubicBezier::operator()(double x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return yAt(solveParameter(x));
}

}  // namespace fw
