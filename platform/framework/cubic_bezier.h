#pragma once

namespace fw {

// The easing curve of a cubic Bézier from (0, 0) to (1, 1) with the control points
// (x1, y1) and (x2, y2), as CSS's cubic-bezier(). For an input x it finds the curve
// parameter whose x coordinate is x (Newton steps from a good start, bisection where Newton
// stalls) and returns that point's y coordinate. y1 and y2 may leave [0, 1] (overshoot);
// x1 and x2 must lie in [0, 1] so that x grows with the parameter.
class CubicBezier final {
public:
    CubicBezier(double x1, double y1, double x2, double y2);

    double operator()(double x) const;

    // The curve's parameter at which its x coordinate is `x` (x in [0, 1]).
    double solveParameter(double x) const;

private:
    double xAt(double t) const;
    double yAt(double t) const;
    double dxAt(double t) const;

    double m_x1, m_y1, m_x2, m_y2;
};

}  // namespace fw
