/*
 * Maps animation progress through optional easing functions that sit behind a shared const
 * pointer, so copies of a Curve share one function. transform() pins the ends before any function
 * runs. Derived curves (flipped, interval) capture whole Curve copies and call their transform(),
 * so the inner curve's end handling applies as well.
 */
#include "curve.h"

#include "cubic_bezier.h"

#include <QtGlobal>

#include <algorithm>

namespace fw {

Curve::Curve() = default;

Curve::Curve(Function function) : m_function(std::make_shared<const Function>(std::move(function))) {}

double Curve::transform(double t) const {
    if (!(t > 0))  // also NaN
        return 0;
    if (t >= 1) return 1;
    return m_function ? (*m_function)(t) : t;
}

Curve Curve::flipped() const {
    Curve self = *this;
    // self shares the function pointer, so the new curve stays valid after this one is gone. For
    // example, easeIn flipped at t = 0.25 returns 1 - easeIn(0.75).
    return Curve([self](double t) { return 1 - self.transform(1 - t); });
}

Curve Curve::linear() { return Curve(); }

Curve Curve::cubic(double x1, double y1, double x2, double y2) { return Curve(CubicBezier(x1, y1, x2, y2)); }

Curve Curve::easeIn() { return cubic(0.42, 0, 1, 1); }
Curve Curve::easeOut() { return cubic(0, 0, 0.58, 1); }
Curve Curve::easeInOut() { return cubic(0.42, 0, 0.58, 1); }
Curve Curve::fastOutSlowIn() { return cubic(0.4, 0, 0.2, 1); }
Curve Curve::easeOutBack() { return cubic(0.175, 0.885, 0.32, 1.275); }

Curve Curve::elasticOut(double period) {
    // Qt's OutElastic with amplitude 1 is exactly this spring.
    QEasingCurve easing(QEasingCurve::OutElastic);
    easing.setAmplitude(1.0);
    easing.setPeriod(period);
    return fromEasing(easing);
}

Curve Curve::interval(double begin, double end, Curve inner) {
    Q_ASSERT_X(begin >= 0 && begin < end && end <= 1, "fw::Curve::interval", "needs 0 <= begin < end <= 1");
    // Rescales t onto the inner curve: with begin 0.2 and end 0.6, t = 0.4 gives 0.5. Clamping
    // gives 0 before begin and 1 after end.
    return Curve([begin, end, inner](double t) { return inner.transform(std::clamp((t - begin) / (end - begin), 0.0, 1.0)); });
}

Curve Curve::fromEasing(const QEasingCurve &easing) {
    return Curve([easing](double t) { return easing.valueForProgress(t); });
}

}  // namespace fw
