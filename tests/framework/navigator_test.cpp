/*
 * Checks the page stack: push, replace, removeUntil and pop shape it, and removed pages close at
 * once, emit closed exactly once, and are deleted only after their exit transition ends. Back
 * requests from Escape, Alt+Left and the mouse back button go first to an open dialog, then to the
 * top page, and pop only when neither takes them. A virtual time scope drives the transitions, and
 * deleteLaterNow flushes deferred deletions so that QPointer checks can see when a page is gone.
 */
#include "dialog_layer.h"
#include "navigator.h"
#include "page.h"
#include "virtual_time_scope.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A named page with an editable field, so key events have a focus target; it counts back requests
// and answers them with its intercept flag.
class NamedPage : public fw::Page {
public:
    explicit NamedPage(QString name, bool interceptBack = false) : m_intercept(interceptBack) {
        setObjectName(name);
        auto *layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
    }

    // Returning true means the page handled the request, and the tests expect nothing to be
    // popped; returning false lets the navigator pop.
    bool onBackRequested() override {
        ++backRequests;
        return m_intercept;
    }

    QLineEdit *field;
    int backRequests = 0;

private:
    bool m_intercept;
};

class NavigatorTest : public ::testing::Test {
protected:
    fw::VirtualTimeScope time;
    fw::Navigator navigator;

    void SetUp() override {
        navigator.resize(400, 600);
        navigator.show();
    }

    // Creates each page with new and no parent, then hands it straight to the navigator.
    NamedPage *page(const char *name, bool intercept = false) { return new NamedPage(QString::fromLatin1(name), intercept); }

    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (fw::Page *p : navigator.pages()) list.push_back(p->objectName().toStdString());
        return list;
    }

    // Runs pending deleteLater deletions now instead of waiting for the event loop.
    static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(NavigatorTest, PushReplaceRemoveUntilAndPopShapeTheStack) {
    auto *splash = page("splash");
    navigator.push(splash, fw::Transition::none());
    // Without a transition argument, replace uses the standard transition, but the page it
    // replaces is closed at once.
    navigator.replace(page("login"));
    EXPECT_TRUE(splash->isClosed());
    navigator.push(page("home"));
    navigator.push(page("wallet"));
    navigator.push(page("deposit"));
    EXPECT_EQ(names(), (std::vector<std::string>{"login", "home", "wallet", "deposit"}));

    // The wallet's "Games": keep everything up to the home shell.
    navigator.removeUntil(page("games"), [](fw::Page *p) { return p->objectName() == "home"; });
    // removeUntil drops pages from the top until the predicate holds for the page left on top,
    // then pushes the new page.
    EXPECT_EQ(names(), (std::vector<std::string>{"login", "home", "games"}));

    EXPECT_TRUE(navigator.pop());
    EXPECT_EQ(navigator.top()->objectName(), "home");
    // A predicate that never holds clears the whole stack, leaving only the new page, so there is
    // nothing left to pop.
    navigator.removeUntil(page("dashboard"), [](fw::Page *) { return false; });
    EXPECT_EQ(names(), std::vector<std::string>{"dashboard"});
    EXPECT_FALSE(navigator.canPop());
    EXPECT_FALSE(navigator.pop());
}

TEST_F(NavigatorTest, RemovedPagesCloseAtOnceAndAreDeletedAfterTheirTransition) {
    auto *home = page("home");
    navigator.push(home, fw::Transition::none());
    QPointer<NamedPage> game = page("game");
    // Fades in over 500 ms; the 300 ms second value is the way out, used when this page is popped.
    navigator.push(game, fw::Transition::fade(500ms, 300ms));
    time.advance(499ms);
    EXPECT_TRUE(navigator.isTransitioning());
    EXPECT_TRUE(home->isVisible());  // still under the incoming page
    time.advance(1ms);
    EXPECT_FALSE(navigator.isTransitioning());
    EXPECT_FALSE(home->isVisible());
    // The opacity effect is removed once the transition ends.
    EXPECT_EQ(game->graphicsEffect(), nullptr);

    int closedSignals = 0;
    // Counts emissions of closed, to show that deletion later does not emit it a second time.
    QObject::connect(game, &fw::Page::closed, [&] { ++closedSignals; });
    navigator.pop();
    EXPECT_TRUE(game->isClosed());
    EXPECT_EQ(closedSignals, 1);
    EXPECT_TRUE(home->isVisible());
    time.advance(299ms);  // the way out takes the fade's out-duration
    // At 299 ms the 300 ms way out is still running, so even after flushing deferred deletions the
    // page still exists.
    deleteLaterNow();
    ASSERT_FALSE(game.isNull());
    EXPECT_TRUE(game->isVisible());
    time.advance(1ms);
    deleteLaterNow();
    EXPECT_TRUE(game.isNull());
    // Deletion emitted no second closed signal.
    EXPECT_EQ(closedSignals, 1);
}

TEST_F(NavigatorTest, TheStandardTransitionSlidesUpWhileFadingIn) {
    navigator.push(page("home"), fw::Transition::none());
    auto *next = page("next");
    navigator.push(next);
    time.advance(100ms);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(next->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_GT(effect->opacity(), 0.0);
    EXPECT_LT(effect->opacity(), 1.0);
    // Partway through, the page lies below its final top of 0 but above 150, which is a quarter of
    // the 600-pixel height.
    EXPECT_GT(next->y(), 0);
    EXPECT_LT(next->y(), 150);  // starts a quarter of the height down
    time.advance(200ms);
    // After 300 ms in all, the standard transition is over and the page fills the navigator.
    EXPECT_EQ(next->geometry(), navigator.rect());
    EXPECT_EQ(next->graphicsEffect(), nullptr);
}

TEST_F(NavigatorTest, AnOperationDuringATransitionFinishesItFirst) {
    navigator.push(page("home"), fw::Transition::none());
    QPointer<NamedPage> first = page("first");
    navigator.push(first);
    time.advance(100ms);
    // Replacing during first's fade finishes that transition first, then closes first at once.
    navigator.replace(page("second"));
    EXPECT_TRUE(first->isClosed());
    // 300 ms covers both second's incoming transition and first's way out, after which first is
    // deleted.
    time.advance(300ms);
    deleteLaterNow();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(names(), (std::vector<std::string>{"home", "second"}));
}

TEST_F(NavigatorTest, BackRequestsFromKeysAndTheMouseGoToTheTopPageThenPop) {
    navigator.push(page("home", /*intercept=*/true), fw::Transition::none());
    // Three non-intercepting pages go on top of home, giving a depth of 4.
    for (int i = 0; i < 3; ++i) navigator.push(page(("page" + std::to_string(i)).c_str()), fw::Transition::none());
    auto *top = static_cast<NamedPage *>(navigator.top());

    QTest::keyClick(top->field, Qt::Key_Escape);
    EXPECT_EQ(top->backRequests, 1);
    // Escape reached the top page, which did not take it, so the stack popped from 4 to 3.
    EXPECT_EQ(navigator.depth(), 3);

    top = static_cast<NamedPage *>(navigator.top());
    QTest::keyClick(top->field, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(navigator.depth(), 2);

    top = static_cast<NamedPage *>(navigator.top());
    // A press of the mouse back button over the top page counts as a back request too.
    QTest::mousePress(top, Qt::BackButton, {}, QPoint(10, 10));
    EXPECT_EQ(navigator.depth(), 1);

    // The home page takes the request itself (an exit question); nothing is popped.
    auto *home = static_cast<NamedPage *>(navigator.top());
    QTest::keyClick(home->field, Qt::Key_Escape);
    EXPECT_EQ(home->backRequests, 1);
    EXPECT_EQ(navigator.depth(), 1);

    // A plain Left, or Escape with a modifier, is typing, not a back request.
    QTest::keyClick(home->field, Qt::Key_Left);
    QTest::keyClick(home->field, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(home->backRequests, 1);
}

TEST_F(NavigatorTest, AnOpenDialogTakesTheBackRequestFirst) {
    navigator.push(page("home"), fw::Transition::none());
    navigator.push(page("game"), fw::Transition::none());
    fw::DialogLayer layer(&navigator);
    // A non-dismissible dialog over the game page.
    layer.show(new QWidget, /*dismissible=*/false);
    auto *game = static_cast<NamedPage *>(navigator.top());
    QTest::keyClick(game->field, Qt::Key_Escape);
    EXPECT_TRUE(layer.isOpen());  // not dismissible: the request is swallowed
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(game->backRequests, 0);

    layer.close();
    layer.show(new QWidget, /*dismissible=*/true);
    // Calling requestBack directly goes through the same path as the keys.
    navigator.requestBack();
    EXPECT_FALSE(layer.isOpen());
    // The dismissible dialog is closed by the request, and the pages are left untouched.
    EXPECT_EQ(navigator.depth(), 2);
}

}  // namespace
