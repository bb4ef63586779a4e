/*
 * Checks the message bar host: a bar shown while another is up waits in a queue, each bar stays
 * for its duration and then fades for fadeDuration before the next one appears, and floating and
 * fixed bars are placed differently. A virtual time scope drives every timer, so each advance
 * steps through durations to the exact millisecond. The barShown signal records each bar's label
 * text, giving the order in which bars actually appeared.
 */
#include "message_bar_host.h"
#include "virtual_time_scope.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto fade = fw::MessageBarHost::fadeDuration;

class MessageBarTest : public ::testing::Test {
protected:
    fw::VirtualTimeScope time;
    QWidget window;
    // Parented to the window, so it is destroyed along with the window.
    fw::MessageBarHost *host = new fw::MessageBarHost(&window);
    std::vector<std::string> shown;

    void SetUp() override {
        window.resize(400, 800);
        window.show();
        QObject::connect(host, &fw::MessageBarHost::barShown, [this](fw::MessageBar *bar) {
            // Finds the text label by its object name; the lookup assumes every bar has a child
            // label with that name.
            shown.push_back(bar->findChild<QLabel *>(QStringLiteral("messageBarText"))->text().toStdString());
        });
    }

    // Builds bar options from text and a duration, which defaults to 4 s.
    static fw::MessageBar::Options bar(const char *text, std::chrono::milliseconds duration = 4s) {
        fw::MessageBar::Options o;
        o.text = QString::fromLatin1(text);
        o.duration = duration;
        return o;
    }

    // Gives an empty string whenever no bar is current, which includes while a bar is fading out.
    std::string current() const { return host->current() ? host->current()->text().toStdString() : ""; }
};

TEST_F(MessageBarTest, ABarShownWhileAnotherIsUpWaitsItsTurn) {
    host->show(bar("Bet placed", 2s));
    host->show(bar("Insufficient balance", 3s));
    host->show(bar("You won", 3s));
    EXPECT_EQ(current(), "Bet placed");
    EXPECT_EQ(host->waiting(), 2);

    time.advance(2s);
    // The first bar's 2 s are up, so it is fading: nothing is current while the next bar still
    // waits.
    EXPECT_EQ(host->current(), nullptr);  // fading out
    time.advance(fade);
    EXPECT_EQ(current(), "Insufficient balance");
    // The second bar appeared at 2 s + fade and stays 3 s, then fades, so the third appears 3 s +
    // fade after it; one millisecond earlier, nothing is current.
    time.advance(3s + fade - 1ms);
    EXPECT_EQ(current(), "");
    time.advance(1ms);
    EXPECT_EQ(current(), "You won");

    host->hideCurrent();
    time.advance(fade);
    // Faded bars are removed through deferred deletion, so pending deletions must be flushed
    // before checking that no bar children remain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host->current(), nullptr);
    EXPECT_EQ(host->waiting(), 0);
    EXPECT_TRUE(window.findChildren<fw::MessageBar *>().isEmpty());
    EXPECT_EQ(shown, (std::vector<std::string>{"Bet placed", "Insufficient balance", "You won"}));
}

TEST_F(MessageBarTest, TheDefaultDurationIsFourSeconds) {
    host->show(bar("Saved"));
    time.advance(4s - 1ms);
    EXPECT_EQ(current(), "Saved");
    time.advance(1ms);
    EXPECT_EQ(host->current(), nullptr);
}

TEST_F(MessageBarTest, FloatingBarsKeepTheirMarginsAndFixedOnesSpanTheBottom) {
    fw::MessageBar::Options floating = bar("Please enter a valid bet amount");
    floating.floating = true;
    floating.radius = 10;
    // In the 800-pixel-high window, a bottom margin of 800 - 150 = 650 puts the lower edge at y
    // 150, and side margins of 10 leave a width of 400 - 20 = 380.
    floating.margins = QMargins(10, 0, 10, 800 - 150);  // lower edge 150 below the top
    floating.icon = QStringLiteral("error");
    host->show(floating);
    const QRect placed = host->current()->geometry();
    EXPECT_EQ(placed.left(), 10);
    EXPECT_EQ(placed.width(), 380);
    // QRect::bottom is the last row inside the rectangle, so adding 1 gives the edge position.
    EXPECT_EQ(placed.bottom() + 1, 150);
    EXPECT_GE(placed.height(), 48);

    // Drops the current bar at once so that the next bar shows immediately, without waiting for a
    // timer.
    host->clear();
    host->show(bar("Account created! Welcome to Zorvanta!"));
    const QRect fixed = host->current()->geometry();
    EXPECT_EQ(fixed.left(), 0);
    EXPECT_EQ(fixed.width(), 400);
    EXPECT_EQ(fixed.bottom() + 1, 800);

    // Resizing the window also resizes and moves the fixed bar that is showing.
    window.resize(300, 500);  // follows the host
    EXPECT_EQ(host->current()->geometry().width(), 300);
    EXPECT_EQ(host->current()->geometry().bottom() + 1, 500);
}

TEST_F(MessageBarTest, LongTextWrapsIntoATallerBar) {
    host->show(bar("short"));
    const int oneLine = host->current()->height();
    host->clear();
    host->show(
        bar("a message long enough to need several lines on a bar that is only four hundred pixels wide, "
            "which the label wraps rather than cutting off"));
    // The same 400-pixel width with wrapped text must give more height than the one-line bar
    // measured above.
    EXPECT_GT(host->current()->height(), oneLine);
}

}  // namespace
