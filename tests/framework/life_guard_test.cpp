#include "delay.h"
#include "navigator.h"
#include "page.h"
#include "virtual_time_scope.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What a page's coroutine did, kept outside the page so it can be read after the page is gone.
struct Probe {
    std::vector<std::string> steps;
    int unwound = 0;
};

QCoro::Task<int> slowAnswer(std::chrono::milliseconds after) {
    co_await fw::delay(after, nullptr);
    co_return 42;
}

QCoro::Task<> slowFailure(std::chrono::milliseconds after) {
    co_await fw::delay(after, nullptr);
    throw std::runtime_error("network down");
}

// Work that ends only when the test opens the gate, like a reply that does not come.
struct Gate {
    std::coroutine_handle<> waiter;
    bool open = false;

    struct Awaiter {
        Gate &gate;
        bool await_ready() const noexcept { return gate.open; }
        void await_suspend(std::coroutine_handle<> h) { gate.waiter = h; }
        void await_resume() const noexcept {}
    };
    void release() {
        open = true;
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

// Two steps of work that must both happen once begun, like a booking's two writes.
QCoro::Task<int> gatedWork(Gate &gate, Probe &probe) {
    probe.steps.push_back("work started");
    Gate::Awaiter wait{gate};
    co_await wait;
    co_await fw::delay(1s, nullptr);
    probe.steps.push_back("work done");
    co_return 7;
}

struct Unwind {
    Probe &p;
    ~Unwind() { ++p.unwound; }
};

// Awaits the gated work two coroutines deep, as a screen's handler awaits its own loading
// step: both frames must go when the page closes.
class WaitingPage : public fw::Page {
public:
    WaitingPage(Probe &probe, Gate &gate) : m_probe(probe), m_gate(gate) {}

    QCoro::Task<> handle() {
        Probe &probe = m_probe;
        Unwind unwind{probe};
        const int value = co_await guard(fetch());
        probe.steps.push_back("handled " + std::to_string(value));
    }

private:
    QCoro::Task<int> fetch() {
        Probe &probe = m_probe;
        Unwind unwind{probe};
        const int value = co_await guard(gatedWork(m_gate, probe));
        probe.steps.push_back("fetched");
        co_return value;
    }

    Probe &m_probe;
    Gate &m_gate;
};

class LoadingPage : public fw::Page {
public:
    explicit LoadingPage(Probe &probe) : m_probe(probe) {}

    // Reads like a screen's load: two awaits, each touching the page after it.
    QCoro::Task<> load() {
        Probe &probe = m_probe;  // a copy of the reference, usable while the page is gone
        Unwind unwind{probe};
        try {
            const int answer = co_await guard(slowAnswer(1s));
            m_value = answer;
            probe.steps.push_back("first " + std::to_string(m_value));
            co_await guard(slowFailure(1s));
            probe.steps.push_back("not reached");
        } catch (const std::exception &error) {
            m_error = error.what();
            probe.steps.push_back(std::string("error ") + m_error);
        }
    }

private:
    Probe &m_probe;
    int m_value = 0;
    std::string m_error;
};

class LifeGuardTest : public ::testing::Test {
protected:
    fw::VirtualTimeScope time;
    fw::Navigator navigator;
    Probe probe;

    LoadingPage *pushLoadingPage() {
        navigator.push(new fw::Page, fw::Transition::none());
        auto *page = new LoadingPage(probe);
        navigator.push(page, fw::Transition::none());
        page->load();  // detached, as a screen starts its loading
        return page;
    }

    // The ways a page closes: taken off the stack, or destroyed while on it.
    std::vector<std::pair<std::string, std::function<void(fw::Page *)>>> closings() {
        return {
            {"popped", [this](fw::Page *) { navigator.pop(); }},
            {"replaced", [this](fw::Page *) { navigator.replace(new fw::Page, fw::Transition::none()); }},
            {"destroyed", [](fw::Page *page) { delete page; }},
        };
    }
};

TEST_F(LifeGuardTest, AnOpenPageRunsItsCoroutineToTheEnd) {
    pushLoadingPage();
    time.advance(2s);
    EXPECT_EQ(probe.steps, (std::vector<std::string>{"first 42", "error network down"}));
    EXPECT_EQ(probe.unwound, 1);
}

TEST_F(LifeGuardTest, APageClosedDuringAnAwaitDoesNothingAfterIt) {
    for (const auto &[how, close] : closings()) {
        SCOPED_TRACE(how);
        probe = {};
        LoadingPage *page = pushLoadingPage();
        time.advance(500ms);
        close(page);
        time.advance(2s);  // both awaited tasks finish; the second one's error must not reach the page
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(probe.steps.empty());
        EXPECT_EQ(probe.unwound, 1);  // ended quietly, frame released
    }
}

TEST_F(LifeGuardTest, ClosingBetweenTwoAwaitsStopsAtTheNextOne) {
    QPointer<LoadingPage> page = pushLoadingPage();
    time.advance(1s);
    ASSERT_EQ(probe.steps, std::vector<std::string>{"first 42"});
    navigator.pop();
    EXPECT_TRUE(page->isClosed());
    time.advance(1s);
    EXPECT_EQ(probe.steps.size(), 1u);
    EXPECT_EQ(probe.unwound, 1);
}

TEST_F(LifeGuardTest, APageClosedWhileItsWorkNeverEndsReleasesItsCoroutines) {
    for (const auto &[how, close] : closings()) {
        SCOPED_TRACE(how);
        probe = {};
        Gate gate;
        navigator.push(new fw::Page, fw::Transition::none());
        auto *page = new WaitingPage(probe, gate);
        navigator.push(page, fw::Transition::none());
        page->handle();
        close(page);
        EXPECT_EQ(probe.unwound, 0);  // not from inside the closing itself
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both frames are gone, their locals destroyed, though the work has not ended.
        EXPECT_EQ(probe.unwound, 2);
        EXPECT_EQ(probe.steps, std::vector<std::string>{"work started"});

        // The work itself was not cut short: it goes on to its end, touching no page.
        gate.release();
        time.advance(1s);
        EXPECT_EQ(probe.steps, (std::vector<std::string>{"work started", "work done"}));
        EXPECT_EQ(probe.unwound, 2);
    }
}

TEST_F(LifeGuardTest, AnOpenPageGetsWhatTheGatedWorkGives) {
    Gate gate;
    auto *page = new WaitingPage(probe, gate);
    navigator.push(page, fw::Transition::none());
    page->handle();
    gate.release();
    time.advance(1s);
    EXPECT_EQ(probe.steps, (std::vector<std::string>{"work started", "work done", "fetched", "handled 7"}));
    EXPECT_EQ(probe.unwound, 2);
}

TEST_F(LifeGuardTest, AwaitingThroughTheGuardOfAClosedPageStopsAtOnce) {
    Gate gate;
    auto *page = new WaitingPage(probe, gate);
    navigator.push(new fw::Page, fw::Transition::none());
    navigator.push(page, fw::Transition::none());
    navigator.pop();
    page->handle();  // the work is made before the guard is asked
    EXPECT_EQ(probe.unwound, 2);
    gate.release();
    time.advance(1s);
    EXPECT_EQ(probe.steps, (std::vector<std::string>{"work started", "work done"}));
}

}  // namespace
