#include "delay.h"
#include "navigator.h"
#include "page.h"
#include "virtual_time_scope.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What a page's coroutine did, kept outside the page so it can be read after the page is gone.
struct Probe {
    std::vector<std::string> steps;
    int unwound = 0;
};

QCoro::Task<int> slowAnswer(std::chrono::milliseconds after)
{
    co_await fw::delay(after, nullptr);
    co_return 42;
}

QCoro::Task<> slowFailure(std::chrono::milliseconds after)
{
    co_await fw::delay(after, nullptr);
    throw std::runtime_error("network down");
}

class LoadingPage : public fw::Page {
public:
    explicit LoadingPage(Probe &probe) : m_probe(probe) {}

    // Reads like a screen's load: two awaits, each touching the page after it.
    QCoro::Task<> load()
    {
        Probe &probe = m_probe; // a copy of the reference, usable while the page is gone
        struct Unwind {
            Probe &p;
            ~Unwind() { ++p.unwound; }
        } unwind{probe};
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

    LoadingPage *pushLoadingPage()
    {
        navigator.push(new fw::Page, fw::Transition::none());
        auto *page = new LoadingPage(probe);
        navigator.push(page, fw::Transition::none());
        page->load(); // detached, as a screen starts its loading
        return page;
    }
};

TEST_F(LifeGuardTest, AnOpenPageRunsItsCoroutineToTheEnd)
{
    pushLoadingPage();
    time.advance(2s);
    EXPECT_EQ(probe.steps, (std::vector<std::string>{"first 42", "error network down"}));
    EXPECT_EQ(probe.unwound, 1);
}

TEST_F(LifeGuardTest, APageClosedDuringAnAwaitDoesNothingAfterIt)
{
    const std::vector<std::pair<std::string, std::function<void(LoadingPage *)>>> closings = {
        {"popped", [this](LoadingPage *) { navigator.pop(); }},
        {"replaced", [this](LoadingPage *) { navigator.replace(new fw::Page, fw::Transition::none()); }},
        {"destroyed", [](LoadingPage *page) { delete page; }},
    };
    for (const auto &[how, close] : closings) {
        SCOPED_TRACE(how);
        probe = {};
        LoadingPage *page = pushLoadingPage();
        time.advance(500ms);
        close(page);
        time.advance(2s); // both awaited tasks finish; the second one's error must not reach the page
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(probe.steps.empty());
        EXPECT_EQ(probe.unwound, 1); // ended quietly, frame released
    }
}

TEST_F(LifeGuardTest, ClosingBetweenTwoAwaitsStopsAtTheNextOne)
{
    QPointer<LoadingPage> page = pushLoadingPage();
    time.advance(1s);
    ASSERT_EQ(probe.steps, std::vector<std::string>{"first 42"});
    navigator.pop();
    EXPECT_TRUE(page->isClosed());
    time.advance(1s);
    EXPECT_EQ(probe.steps.size(), 1u);
    EXPECT_EQ(probe.unwound, 1);
}

} // namespace
