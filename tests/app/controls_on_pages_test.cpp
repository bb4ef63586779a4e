// What the pages' controls do under the mouse: a field's caption and icon focus the field,
// the wheel over a tab bar scrolls the page, and every scroll bar is drawn dark.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>

#include "accounts/field_frame.h"
#include "accounts/login_screen.h"
#include "accounts/register_screen.h"
#include "app_test.h"
#include "dialog_layer.h"
#include "games/crash/aviator_game.h"
#include "games/spin/spin_game.h"
#include "home/home_screen.h"

namespace {

using cloud::Value;

// Helpers for the tests below: find a visible label by its exact text, walk up from a widget to
// its enclosing FieldFrame or scroll area, open the home shell with a signed-in player, and
// measure how light a scroll bar draws.
class ControlsOnPagesTest : public AppTest {
protected:
    // The first visible label in the window whose text matches exactly, or null. Hidden labels are
    // skipped, so a page still on the navigator but covered does not match.
    QLabel* labelWithText(const QString& text) {
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == text) return l;
        return nullptr;
    }
    // The search starts at the parent, so the nearest enclosing FieldFrame is returned, never the
    // field itself; null when no ancestor is one.
    static app::FieldFrame* frameOf(QWidget* field) {
        for (QWidget* w = field->parentWidget(); w; w = w->parentWidget())
            if (auto* frame = dynamic_cast<app::FieldFrame*>(w)) return frame;
        return nullptr;
    }
    // createPlayer signs the player in before the shell is pushed. An ASSERT inside a void helper
    // only returns from the helper, so the calling test goes on after a timeout.
    void openShell() {
        createPlayer();
        navigator->push(new app::HomeScreen, fw::Transition::none());
        ASSERT_TRUE(settleUntil([&] {
            auto* t = find<QWidget>("shellTabs");
            return t && t->isVisible();
        }));
    }
    // The nearest QAbstractScrollArea ancestor, or null when the widget is not inside one.
    static QAbstractScrollArea* scrollAreaOf(QWidget* w) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) return area;
        return nullptr;
    }
    // The lightest pixel of `bar` drawn over black.
    static int lightest(QScrollBar* bar) {
        // Filling with black first makes transparent parts read as lightness 0, so only what the
        // bar itself paints can raise the result (0 to 255).
        QImage image(bar->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        bar->render(&image);
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) most = std::max(most, QColor(image.pixel(x, y)).lightness());
        return most;
    }
};

// Four cases on two pages. Each case builds a fresh page and pops it at the end.
TEST_F(ControlsOnPagesTest, ClickingAFieldsCaptionOrIconFocusesTheField) {
    struct Case {
        const char* page;
        std::function<fw::Page*()> make;
        const char* field;
        const char* caption;
    };
    const Case cases[] = {
        {"login", [] { return new app::LoginScreen; }, "emailField", "EMAIL"},
        {"login", [] { return new app::LoginScreen; }, "passwordField", "PASSWORD"},
        {"registration", [] { return new app::RegisterScreen; }, "usernameField", "Choose Your Username"},
        {"registration", [] { return new app::RegisterScreen; }, "confirmPasswordField", "Confirm Password"},
    };
    for (const Case& c : cases) {
        fw::Page* page = show(c.make());
        // Waits 300 ms of real time for store replies so the fields and captions are laid out
        // before they are searched.
        settle(300);
        auto* field = page->findChild<QLineEdit*>(c.field);
        ASSERT_TRUE(field) << c.field;
        app::FieldFrame* frame = frameOf(field);
        ASSERT_TRUE(frame) << c.field;
        QLabel* caption = labelWithText(c.caption);
        ASSERT_TRUE(caption) << c.caption;
        // Every label in the frame other than the caption is a candidate, and the last one found
        // wins.
        QLabel* icon = nullptr;  // the frame's other label
        for (QLabel* l : frame->findChildren<QLabel*>())
            if (l != caption) icon = l;
        ASSERT_TRUE(icon) << c.field;
        // Focus is moved to the window before each click, so only the click on the caption or the
        // icon can give the field focus.
        for (QWidget* target : {static_cast<QWidget*>(caption), static_cast<QWidget*>(icon)}) {
            window->setFocus();
            ASSERT_FALSE(field->hasFocus());
            QTest::mouseClick(target, Qt::LeftButton);
            EXPECT_TRUE(field->hasFocus()) << c.page << " " << c.field << " by " << (target == icon ? "icon" : "caption");
        }
        // Popping leaves the next case's page as the only visible one for labelWithText to search.
        navigator->pop();
        settle();
    }
}

TEST_F(ControlsOnPagesTest, TheWheelOverATabBarScrollsThePageAndKeepsTheTab) {
    openShell();
    const struct {
        const char* tab;
        const char* bar;
    } cases[] = {{"tabProfile", "profileTabs"}, {"tabWallet", "walletTabs"}, {"tabHelp", "helpTabs"}, {"tabGames", "categoryTabs"}};
    for (const auto& c : cases) {
        click(find<QAbstractButton>(c.tab));
        QTabBar* bar = nullptr;
        // A tab shows its bar once its data has loaded, which a busy machine may take a while for.
        ASSERT_TRUE(settleUntil([&] { return (bar = find<QTabBar>(c.bar)) && bar->isVisible(); })) << c.bar;
        QAbstractScrollArea* area = scrollAreaOf(bar);
        QScrollBar* scroll = area ? area->verticalScrollBar() : nullptr;
        // With no scroll area, `before` is 0 and the scroll check below is skipped.
        const int before = scroll ? scroll->value() : 0;
        const int index = bar->currentIndex();
        const QPointF at = QRectF(bar->rect()).center();
        // An angle delta of (0, -120) is one wheel notch toward the user, which scrolls down. The
        // pixel delta is empty, as a mouse wheel leaves it.
        QWheelEvent down(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &down);
        // The tab bar must not use the wheel to change tabs.
        EXPECT_EQ(bar->currentIndex(), index) << c.bar;
        // A page that already fits has nothing below to scroll to, so the scroll is only checked
        // when the maximum lies beyond the starting value.
        if (scroll && scroll->maximum() > before) {
            EXPECT_GT(scroll->value(), before) << c.bar;
        }
    }
}

// The cases run in order on one navigator. The crash game is pushed over the registration page,
// and the spin case pops the crash game, signs out and registers a second player.
TEST_F(ControlsOnPagesTest, ScrollBarsAreDrawnDark) {
    struct Case {
        const char* where;
        std::function<QScrollBar*()> open;
    };
    const Case cases[] = {
        {"registration",
         [&] {
             fw::Page* page = show(new app::RegisterScreen);
             settle(300);
             return page->findChild<QScrollArea*>()->verticalScrollBar();
         }},
        {"crash game",
         [&] {
             // The crash game page needs a signed-in player.
             createPlayer();
             show(new app::AviatorGameScreen);
             QScrollBar* bar = find<QScrollArea>("aviatorScroll")->verticalScrollBar();
             // The result is not asserted here; the loop's ASSERT on visibility reports a timeout.
             settleUntil([&] { return bar->isVisible(); });  // once the player is read and the page laid out
             return bar;
         }},
        {"spin history",
         [&] {
             navigator->pop();
             // createPlayer signs the new player in, so the first player is signed out first.
             signOut();
             const app::UserModel player = createPlayer("spinner@example.com");
             cloud::Array list;
             // Twelve entries, alternating win and loss, each built with no prior history.
             for (int i = 0; i < 12; ++i)
                 list.push_back(Value(app::GameHistory::createNewEntry("g" + std::to_string(i), "WinGo", i % 2 == 0, {}, 10, 20).toJson()));
             // Written through the app's own client as the signed-in player, before the page opens
             // and reads it.
             runTask(clients::Database::instance().collection("users").doc(player.userId).update(cloud::Map{{"gameHistory", Value(list)}}));
             auto* page = show(new app::SpinGameScreen);
             // The history button is clicked only once isSpinning() reports false.
             settleUntil([&] { return !page->isSpinning(); });
             click(find<QToolButton>("historyButton"));
             settle(300);
             QWidget* dialog = fw::DialogLayer::find(window.get())->current();
             return dialog->findChild<QScrollArea*>("historyList")->verticalScrollBar();
         }},
    };
    for (const Case& c : cases) {
        QScrollBar* bar = c.open();
        ASSERT_TRUE(bar->isVisible()) << c.where;
        // No pixel may reach the lighter half of the lightness range (128 or above).
        EXPECT_LT(lightest(bar), 128) << c.where;
    }
}

}  // namespace
