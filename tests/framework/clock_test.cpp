/*
 * Tests the shared clock in virtual time: single-shot and periodic timers, the restartable Timer,
 * the FrameTicker, the delay awaitable for coroutines, and a switch to real time and back. A last
 * test uses real time on the event loop. The fixture reads `start` once at construction, so
 * elapsed() gives clock units since the test began. Timers are tied to a QObject context and go
 * away with it.
 */
#include "clock.h"
#include "delay.h"
#include "frame_ticker.h"
#include "page_closed.h"
#include "timer.h"
#include "virtual_time_scope.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

class ClockTest : public ::testing::Test {
protected:
    fw::VirtualTimeScope time;
    fw::Clock &clock = fw::Clock::instance();
    const fw::Clock::Duration start = clock.now();
    QObject context;

    long long elapsed() const { return (clock.now() - start).count(); }
};

// The expected order: a and b at 100 ms in the order they were started, then zero, started inside
// a and due at once, then nested at 150 ms and c at 300 ms. late, at 1001 ms, falls one unit
// outside the advance.
TEST_F(ClockTest, FiresDueTimersInTimeOrderIncludingOnesStartedOnTheWay) {
    std::vector<std::string> log;
    auto note = [&](std::string what) { log.push_back(what + "@" + std::to_string(elapsed())); };
    clock.singleShot(300ms, &context, [&] { note("c"); });
    clock.singleShot(100ms, &context, [&] {
        note("a");
        // Started during the advance: due within it, so it fires in it, in time order.
        clock.singleShot(50ms, &context, [&] { note("nested"); });
        clock.singleShot(0ms, &context, [&] { note("zero"); });
    });
    clock.singleShot(100ms, &context, [&] { note("b"); });  // same time: order of starting
    clock.singleShot(1001ms, &context, [&] { note("late"); });

    time.advance(1000ms);
    EXPECT_EQ(log, (std::vector<std::string>{"a@100", "b@100", "zero@100", "nested@150", "c@300"}));
    EXPECT_EQ(elapsed(), 1000);

    time.advance(1ms);
    EXPECT_EQ(log.back(), "late@1001");
}

// A 0 ms timer is due at the current time, but only an advance fires it, even one of zero length.
// The 1 ms timer stays pending.
TEST_F(ClockTest, AdvanceByZeroFiresOnlyWhatIsDue) {
    int fired = 0;
    clock.singleShot(0ms, &context, [&] { ++fired; });
    clock.singleShot(1ms, &context, [&] { ++fired; });
    EXPECT_EQ(fired, 0);  // nothing fires by itself in virtual time
    time.advance(0ms);
    EXPECT_EQ(fired, 1);
}

// The first 20 ms advance fires nothing. Ticks keep to multiples of 50 ms from the start, and
// cancelling inside the third tick stops it, although 520 ms pass in all.
TEST_F(ClockTest, PeriodicTimerKeepsItsRhythmUntilCancelledFromItsCallback) {
    std::vector<long long> ticks;
    clock.periodic(50ms, &context, [&](fw::Timer &timer) {
        ticks.push_back(elapsed());
        if (ticks.size() == 3) timer.cancel();
    });
    time.advance(20ms);
    time.advance(500ms);
    EXPECT_EQ(ticks, (std::vector<long long>{50, 100, 150}));
}

// Deleting the owner removes its timer, and cancel() through the returned pointer silences the
// other.
TEST_F(ClockTest, TimersDieWithTheirContextAndCanBeCancelled) {
    int fired = 0;
    auto *owner = new QObject;
    clock.singleShot(100ms, owner, [&] { ++fired; });
    fw::Timer *cancelled = clock.singleShot(100ms, &context, [&] { ++fired; });
    cancelled->cancel();
    delete owner;
    time.advance(1s);
    EXPECT_EQ(fired, 0);
}

// Restarting at 60 ms moves the due time to 160 ms, and the timer fires just once. After firing it
// is no longer active.
TEST_F(ClockTest, RestartingATimerMovesItsDueTime) {
    fw::Timer timer(&context);
    std::vector<long long> at;
    QObject::connect(&timer, &fw::Timer::timeout, [&] { at.push_back(elapsed()); });
    timer.start(100ms);
    time.advance(60ms);
    timer.start(100ms);
    time.advance(200ms);
    EXPECT_EQ(at, std::vector<long long>{160});
    EXPECT_FALSE(timer.isActive());
}

// Frames fall on multiples of 16 of the clock's time, not of the ticker's start. After 100 ms they
// are 112, 128, … 256, which is ten frames in the 160 ms advance.
TEST_F(ClockTest, FramesComeEvery16MillisecondsWhileTheTickerRuns) {
    fw::FrameTicker ticker;
    std::vector<long long> frames;
    QObject::connect(&ticker, &fw::FrameTicker::tick, [&] { frames.push_back(clock.now().count()); });
    time.advance(100ms);
    EXPECT_TRUE(frames.empty());

    ticker.start();
    time.advance(160ms);
    ASSERT_EQ(frames.size(), 10u);
    for (long long f : frames) EXPECT_EQ(f % 16, 0) << f;
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 16);

    ticker.stop();
    time.advance(100ms);
    EXPECT_EQ(frames.size(), 10u);
}

// The Unwind guard counts the destruction of the coroutine's locals, so the tests can show the
// coroutine ran to its end on both the resumed path and the PageClosed path.
QCoro::Task<> waitThenNote(QObject *context, std::vector<std::string> &log, int &unwound) {
    struct Unwind {
        int &count;
        ~Unwind() { ++count; }
    } unwind{unwound};
    try {
        co_await fw::delay(3s, context);
        log.push_back("resumed");
    } catch (const fw::PageClosed &) {
        log.push_back("context gone");
    }
}

TEST_F(ClockTest, DelayResumesTheCoroutineAfterItsTimeInVirtualTime) {
    std::vector<std::string> log;
    int unwound = 0;
    waitThenNote(&context, log, unwound);
    time.advance(2999ms);
    EXPECT_TRUE(log.empty());
    time.advance(1ms);
    EXPECT_EQ(log, std::vector<std::string>{"resumed"});
    EXPECT_EQ(unwound, 1);
}

// Deleting the context does not throw inside the QObject destructor. PageClosed reaches the
// coroutine on the next event-loop pass, and a later advance brings no second resume.
TEST_F(ClockTest, DelayWhoseContextDiesEndsWithPageClosedFromTheEventLoop) {
    std::vector<std::string> log;
    int unwound = 0;
    auto *owner = new QObject;
    waitThenNote(owner, log, unwound);
    delete owner;
    EXPECT_TRUE(log.empty());  // not from inside the destructor
    QCoreApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"context gone"});
    EXPECT_EQ(unwound, 1);
    time.advance(5s);
    EXPECT_EQ(log.size(), 1u);
}

// The timer has 300 ms left after the 200 ms virtual advance. Real time spent between the switches
// counts against it too. For example, with inRealTime 5 ms and unseen 2 ms, the first advance is
// 292 ms, which is 299 ms seen: not yet fired. The next 4 ms take it past 300 ms.
TEST_F(ClockTest, RunningTimersKeepTheirRemainingTimeAcrossAModeSwitch) {
    int fired = 0;
    clock.singleShot(500ms, &context, [&] { ++fired; });
    time.advance(200ms);
    const auto beforeSwitch = std::chrono::steady_clock::now();
    clock.useRealTime();
    const auto realStart = clock.now();
    // What passed between the switch and that reading, which the timer counts too, with
    // a unit for the clock's rounding to whole units.
    const auto unseen = std::chrono::ceil<fw::Clock::Duration>(std::chrono::steady_clock::now() - beforeSwitch) + 1ms;
    EXPECT_GE(realStart, start + 200ms);  // now() does not jump back
    clock.useVirtualTime();
    const auto inRealTime = clock.now() - realStart;
    // The real time between the two switches counts too; a machine that stalled this
    // thread for most of the timer's remaining 300 ms leaves nothing to check.
    if (inRealTime + unseen >= 250ms) GTEST_SKIP() << "the thread stood still for " << (inRealTime + unseen).count() << " clock units";
    time.advance(299ms - inRealTime - unseen);
    EXPECT_EQ(fired, 0);
    time.advance(unseen + 2ms);
    EXPECT_EQ(fired, 1);
}

// Requires the clock to be in real time, since no VirtualTimeScope exists here. qWaitFor runs the
// event loop for up to 2000 ms until the timer has fired and at least two frames have come.
TEST(ClockRealTime, TimersAndFramesRunOnTheEventLoop) {
    fw::Clock &clock = fw::Clock::instance();
    ASSERT_FALSE(clock.isVirtual());
    QObject context;
    const auto start = clock.now();
    fw::Clock::Duration firedAt{-1};
    clock.singleShot(30ms, &context, [&] { firedAt = clock.now() - start; });
    fw::FrameTicker ticker;
    int frames = 0;
    QObject::connect(&ticker, &fw::FrameTicker::tick, [&] { ++frames; });
    ticker.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return firedAt.count() >= 0 && frames >= 2; }, 2000));
    EXPECT_GE(firedAt, 30ms);
}

}  // namespace
