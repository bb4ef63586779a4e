/*
 * Tests curves, tweens and the animation controller, with virtual time throughout so runs end at
 * exact, repeatable moments. Curves are checked at their endpoints and clamped inputs, against the
 * closed form of elasticOut, and against QEasingCurve's own bezier solver. Tweens map a
 * controller's value, or a raw progress, through a curve between two values. The controller
 * fixture records every status change and completion, and each test drives the clock by hand
 * through VirtualTimeScope.
 */
#include "animation_controller.h"
#include "cubic_bezier.h"
#include "curve.h"
#include "tween.h"
#include "virtual_time_scope.h"

#include <QEasingCurve>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Status = fw::AnimationController::Status;

namespace {

// `overshoots` marks the curves whose output rises above 1 somewhere strictly between 0 and 1.
struct NamedCurve {
    std::string name;
    fw::Curve curve;
    bool overshoots;
};

std::vector<NamedCurve> allCurves() {
    return {
        {"linear", fw::Curve::linear(), false},
        {"easeIn", fw::Curve::easeIn(), false},
        {"easeOut", fw::Curve::easeOut(), false},
        {"easeInOut", fw::Curve::easeInOut(), false},
        {"fastOutSlowIn", fw::Curve::fastOutSlowIn(), false},
        {"easeOutBack", fw::Curve::easeOutBack(), true},
        {"elasticOut", fw::Curve::elasticOut(), true},
        {"interval", fw::Curve::interval(0.2, 0.6, fw::Curve::easeOut()), false},
    };
}

// Samples 999 inner points. `highest` starts at 0 and `lowest` at 1, so only values outside the
// unit range can push them past its limits; elasticOut alone may dip below 0, but never below -1.
TEST(Curve, EndpointsAreExactAndOnlyTheSpringyCurvesLeaveTheUnitRange) {
    for (const NamedCurve &c : allCurves()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.curve.transform(0.0), 0.0);
        EXPECT_EQ(c.curve.transform(1.0), 1.0);
        EXPECT_EQ(c.curve.transform(-0.5), 0.0);  // clamped input
        EXPECT_EQ(c.curve.transform(1.5), 1.0);
        double highest = 0, lowest = 1;
        for (int i = 1; i < 1000; ++i) {
            const double v = c.curve.transform(i / 1000.0);
            highest = std::max(highest, v);
            lowest = std::min(lowest, v);
        }
        EXPECT_EQ(highest > 1.0, c.overshoots) << "highest " << highest;
        EXPECT_GE(lowest, c.name == "elasticOut" ? -1.0 : 0.0);
    }
}

// The expected value is 2^(-10t)·sin((t − p/4)·2π/p) + 1. At t = 0.2 the sine's argument is (0.2 −
// 0.1)·2π/0.4 = π/2, so the value is 2^-2·1 + 1 = 1.25.
TEST(Curve, ElasticOutIsTheDecayingSpringWithPeriodPointFour) {
    const fw::Curve elastic = fw::Curve::elasticOut();
    const double p = 0.4;
    for (double t : {0.05, 0.1, 0.2, 0.35, 0.5, 0.8, 0.95}) {
        const double expected = std::pow(2.0, -10 * t) * std::sin((t - p / 4) * 2 * std::numbers::pi / p) + 1;
        EXPECT_NEAR(elastic.transform(t), expected, 1e-12) << t;
    }
    // Its first peak, a quarter period after the start, overshoots by about a quarter.
    EXPECT_NEAR(elastic.transform(0.2), 1 + std::pow(2.0, -2), 1e-12);
}

// Each x is checked twice: the curve's y against Qt's value within 2e-4, and the solved parameter
// t against the bezier's x polynomial with fixed ends (0,0) and (1,1), which must land on x within
// 1e-9.
TEST(Curve, CubicBeziersAgreeWithQtsIndependentSolver) {
    struct Case {
        double x1, y1, x2, y2;
    };
    const std::vector<Case> cases = {
        {0.175, 0.885, 0.32, 1.275},  // ease-out-back
        {0.42, 0, 0.58, 1},          {0.4, 0, 0.2, 1},
        {0.0, 0.0, 1.0, 1.0},        {0.95, 0.05, 0.05, 0.95},  // nearly flat in the middle: Newton stalls there
        {1.0, 0.0, 1.0, 0.0},                                   // zero slope at the start
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
        const fw::CubicBezier ours(c.x1, c.y1, c.x2, c.y2);
        QEasingCurve qt(QEasingCurve::BezierSpline);
        qt.addCubicBezierSegment(QPointF(c.x1, c.y1), QPointF(c.x2, c.y2), QPointF(1, 1));
        for (int i = 1; i < 100; ++i) {
            const double x = i / 100.0;
            EXPECT_NEAR(ours(x), qt.valueForProgress(x), 2e-4) << x;
            // The solved parameter really lands on x.
            const double t = ours.solveParameter(x);
            const double xt = 3 * (1 - t) * (1 - t) * t * c.x1 + 3 * (1 - t) * t * t * c.x2 + t * t * t;
            EXPECT_NEAR(xt, x, 1e-9) << x;
        }
    }
}

// interval(0.5, 1.0) maps 0.25, before its start, to 0, and maps 0.75 to (0.75 − 0.5)/0.5 = 0.5.
// flipped gives 1 − f(1 − t), so at 0.3 it reads the original curve at 0.7.
TEST(Curve, IntervalAndFlippedReshapeTime) {
    const fw::Curve late = fw::Curve::interval(0.5, 1.0);
    EXPECT_EQ(late.transform(0.25), 0.0);
    EXPECT_DOUBLE_EQ(late.transform(0.75), 0.5);
    const fw::Curve in = fw::Curve::easeIn();
    EXPECT_DOUBLE_EQ(in.flipped().transform(0.3), 1 - in.transform(0.7));
}

// easeInOut gives 0.5 at the midpoint, so glow is 0.5 + 0.5·0.5 = 0.75. The colour tween halves
// each channel from black: (100, 50, 25).
TEST(Tween, MapsAControllersValueThroughItsCurve) {
    fw::VirtualTimeScope time;
    fw::AnimationController controller(1000ms);
    const fw::Tween<double> glow(0.5, 1.0, fw::Curve::easeInOut());
    EXPECT_EQ(glow.evaluate(controller), 0.5);
    controller.setValue(0.5);
    EXPECT_DOUBLE_EQ(glow.evaluate(controller), 0.75);
    const fw::Tween<QPointF> slide(QPointF(0, 0.2), QPointF(0, 0), fw::Curve::easeOut());
    EXPECT_EQ(slide.at(1.0), QPointF(0, 0));
    EXPECT_EQ(fw::Tween<QColor>(QColor(0, 0, 0), QColor(200, 100, 50)).at(0.5), QColor(100, 50, 25));
}

// Every test here gets a 300 ms controller whose status changes and completions are counted from
// its start.
class ControllerTest : public ::testing::Test {
protected:
    fw::VirtualTimeScope time;
    fw::AnimationController controller{300ms};
    std::vector<Status> statuses;
    int completions = 0;

    void SetUp() override {
        QObject::connect(&controller, &fw::AnimationController::statusChanged, [this](Status s) { statuses.push_back(s); });
        QObject::connect(&controller, &fw::AnimationController::completed, [this] { ++completions; });
    }
};

// The value moves only on frames, so at 150 ms it may still be one frame short of 0.5. A 300 ms
// run spans at least 18 frames of 16 ms.
TEST_F(ControllerTest, ForwardFollowsTheClockAndCompletesExactlyAtItsDuration) {
    std::vector<double> values;
    QObject::connect(&controller, &fw::AnimationController::valueChanged, [&](double v) { values.push_back(v); });
    controller.forward();
    time.advance(150ms);
    EXPECT_GT(controller.value(), 0.4);
    EXPECT_LE(controller.value(), 0.5);
    EXPECT_TRUE(controller.isAnimating());

    time.advance(150ms);  // 300 ms is not a multiple of the frame time: the end is still exact
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(statuses, (std::vector<Status>{Status::Forward, Status::Completed}));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GE(values.size(), 18u);  // one per frame

    time.advance(1s);
    EXPECT_EQ(completions, 1);
}

// Starting at 0.5 leaves half the range, so the run takes half of 300 ms: not done at 149 ms,
// complete at 150 ms. The reverse run from 1 takes the full 300 ms to reach 0. It ends Dismissed
// and does not count as a completion.
TEST_F(ControllerTest, RunsFromTheMiddleTakeTheirShareOfTheDuration) {
    controller.forward(0.5);
    time.advance(149ms);
    EXPECT_LT(controller.value(), 1.0);
    time.advance(1ms);
    EXPECT_TRUE(controller.isCompleted());

    controller.reverse();
    time.advance(300ms);
    EXPECT_EQ(controller.value(), 0.0);
    EXPECT_EQ(controller.status(), Status::Dismissed);
    EXPECT_EQ(completions, 1);
}

// 375 ms is 1.25 cycles of 300 ms, so wrapping gives about 0.25. Swinging goes up in 300 ms and
// then 75 ms back, giving about 0.75 while moving in reverse. The 0.06 tolerance covers the frame
// steps. Repeating never emits completed.
TEST_F(ControllerTest, RepeatWrapsOrSwingsBackAndStopFreezesTheValue) {
    controller.repeat();
    time.advance(375ms);  // a cycle and a quarter
    EXPECT_NEAR(controller.value(), 0.25, 0.06);
    EXPECT_EQ(controller.status(), Status::Forward);

    controller.reset();
    controller.repeat(true);
    time.advance(375ms);  // up, then a quarter of the way back
    EXPECT_NEAR(controller.value(), 0.75, 0.06);
    EXPECT_EQ(controller.status(), Status::Reverse);

    controller.stop();
    const double frozen = controller.value();
    time.advance(1s);
    EXPECT_EQ(controller.value(), frozen);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(completions, 0);
}

// With no duration, forward() reaches 1 and emits completed before it returns, without any time
// being advanced.
TEST_F(ControllerTest, AZeroDurationRunCompletesAtOnce) {
    fw::AnimationController instant(0ms);
    int done = 0;
    QObject::connect(&instant, &fw::AnimationController::completed, [&] { ++done; });
    instant.forward();
    EXPECT_EQ(instant.value(), 1.0);
    EXPECT_EQ(done, 1);
}

}  // namespace
