#pragma once

#include <QEasingCurve>

#include <functional>
#include <memory>

namespace fw {

// An easing curve: maps the linear progress t of an animation (0 to 1) to the progress to
// show. transform() clamps t to [0, 1] and returns exactly 0 and 1 at the ends; in between
// a curve may leave [0, 1] (elasticOut and easeOutBack overshoot 1 before they settle).
// Cheap to copy.
class Curve final {
public:
    using Function = std::function<double(double)>;

    Curve();  // linear
    explicit Curve(Function function);

    double transform(double t) const;
    double operator()(double t) const { return transform(t); }

    // The same curve played backwards in time: t -> 1 - f(1 - t).
    Curve flipped() const;

    static Curve linear();
    // The standard CSS eases: cubic Béziers (0.42, 0, 1, 1), (0, 0, 0.58, 1), (0.42, 0, 0.58, 1).
    static Curve easeIn();
    static Curve easeOut();
    static Curve easeInOut();
    // Material's standard motion curve (0.4, 0, 0.2, 1).
    static Curve fastOutSlowIn();
    // Overshoots and comes back: the cubic Bézier (0.175, 0.885), (0.32, 1.275).
    static Curve easeOutBack();
    // A spring that overshoots 1 and oscillates into it: 2^(-10 t) sin((t - p/4) 2π / p) + 1.
    static Curve elasticOut(double period = 0.4);
    static Curve cubic(double x1, double y1, double x2, double y2);
    // 0 before `begin`, 1 after `end`, and `inner` stretched over [begin, end] in between:
    // for parts of one controller's run.
    static Curve interval(double begin, double end, Curve inner = Curve());
    static Curve fromEasing(const QEasingCurve &easing);

private:
    std::shared_ptr<const Function> m_function;  // null for linear
};

}  // namespace fw
