// The fortune wheel: which stakes it refuses, the weighted draw and where the wheel stops,
// what each segment pays and records, the busy state, SPIN AGAIN, the history dialog, and
// the failures and page closings it must survive.

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "accounts/login_screen.h"
#include "app_test.h"
#include "games/spin/spin_game.h"
#include "games/spin/spin_painters.h"
#include "scripted_random.h"

using app::SpinGameScreen;
using cloud::Map;
using cloud::Value;
using namespace std::chrono_literals;

namespace {

// A draw r for each segment: the first value of each weight band.
constexpr int kFirstDraw[] = {0, 5, 15, 30, 50, 75, 105};

class SpinTest : public AppTest {
protected:
    app::UserModel player;
    SpinGameScreen* page = nullptr;

    SpinGameScreen* open(double balance = 1000.0) {
        player = createPlayer();
        setStored("walletBalance", Value(balance));
        page = show(new SpinGameScreen);
        EXPECT_TRUE(settleUntil([&] { return !page->isSpinning(); }));
        settle();
        return page;
    }
    void setStored(const char* key, Value value) {
        Map change;
        change.set(key, std::move(value));
        runTask(clients::Database::instance().collection("users").doc(player.userId).update(std::move(change)));
    }
    double storedBalance() { return storedDoc("users", player.userId).field("walletBalance")->asNumber(); }
    cloud::Array storedHistory() {
        const cloud::DocumentSnapshot doc = storedDoc("users", player.userId);
        const Value* h = doc.field("gameHistory");
        return h && h->isArray() ? h->asArray() : cloud::Array{};
    }

    QLineEdit* betField() { return find<QLineEdit>("betField"); }
    QPushButton* spinButton() { return find<QPushButton>("spinButton"); }
    // Pops the top page and lets it be deleted, so no lookup finds its widgets.
    void closeTop() {
        navigator->pop();
        time->advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Presses SPIN NOW with the stake typed in and waits for the result dialog.
    void spinTo(const QString& stake, int draw, double fraction = 0.5) {
        fw::ScriptedRandom script;
        script.ints({draw}).reals({fraction});
        if (!stake.isNull()) type(betField(), stake);
        click(spinButton());
        // Once the wheel turns (the draw is stored and the rest angle drawn), its 4.5 s pass at
        // once. The bounds are for a machine whose two cores the server and other tests share:
        // the stake, the draw and the booking are commits the server checks by walking the
        // record, and every frame is painted under the sanitizers.
        ASSERT_TRUE(settleUntil([&] { return script.intsLeft() == 0 && script.realsLeft() == 0; }, 60000));
        time->advance(4500ms);
        ASSERT_TRUE(settleUntil([&] { return dialog() && dialog()->objectName() == "spinResultDialog"; }, 60000));
        EXPECT_EQ(script.intsLeft(), 0);
        EXPECT_EQ(script.realsLeft(), 0);
    }
    void closeDialog() {
        click(dialog()->findChild<QPushButton*>("resultCloseButton"));
        settle();
    }
    // Types the stake, presses SPIN NOW and returns the message shown; no draw may happen.
    QString refused(const QString& stake) {
        clearBars();
        type(betField(), stake);
        click(spinButton());
        settle();
        return messageBarText();
    }
};

TEST_F(SpinTest, RefusesStakesThatAreNotPositiveOrAboveTheBalance) {
    open(100.0);
    fw::ScriptedRandom script;  // nothing queued: any draw ends the test
    const std::pair<const char*, const char*> cases[] = {
        {"", "Please enter a valid bet amount"},
        {"0", "Please enter a valid bet amount"},
        {"-5", "Please enter a valid bet amount"},
        {"abc", "Please enter a valid bet amount"},
        {"nan", "Please enter a valid bet amount"},
        {"100.01", "Insufficient balance"},
        {"1e9", "Insufficient balance"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(refused(text), message) << '"' << text << '"';
    EXPECT_EQ(storedBalance(), 100.0);
    EXPECT_TRUE(storedHistory().empty());
    EXPECT_TRUE(spinButton()->isEnabled());

    const fw::MessageBar::Options bar = fw::MessageBarHost::of(window.get())->current()->options();
    EXPECT_EQ(bar.background, fw::colors::black87);
    EXPECT_TRUE(bar.icon.isEmpty());
    EXPECT_TRUE(bar.floating);
    EXPECT_EQ(bar.radius, 10);
    EXPECT_EQ(bar.margins, QMargins(10, 0, 10, 720 - 150));
    EXPECT_EQ(bar.duration, 4s);
}

TEST_F(SpinTest, WeightedDrawMapsEachBandToItsSegment) {
    open(10000.0);
    const std::pair<int, const char*> cases[] = {{4, "2.5x"}, {5, "2x"}, {14, "2x"}, {15, "1.5x"}, {104, "0x"}, {105, "-1x"}, {119, "-1x"}};
    for (const auto& [draw, text] : cases) {
        spinTo("10", draw);
        EXPECT_STREQ(app::spin::segments()[static_cast<std::size_t>(page->resultIndex())].text, text) << "r = " << draw;
        closeDialog();
    }
}

TEST_F(SpinTest, TheWheelComesToRestWellInsideTheDrawnSegment) {
    // Pure geometry first: every segment, at both ends of the allowed band.
    const double width = 360.0 / 7;
    for (int k = 0; k < 7; ++k) {
        for (const double f : {0.15, 0.5, 0.85 - 1e-9}) {
            const double angle = app::spin::restAngle(k, f);
            EXPECT_GE(angle, 0.0);
            EXPECT_LT(angle, 360.0);
            EXPECT_EQ(app::spin::segmentUnderPointer(angle), k) << k << " " << f;
            // The wheel angle under the pointer lies 15 % to 85 % into the segment.
            const double into = std::fmod(std::fmod(270.0 - angle, 360.0) + 360.0, 360.0) - k * width;
            EXPECT_GE(into, 0.15 * width - 1e-9);
            EXPECT_LE(into, 0.85 * width + 1e-9);
        }
    }
    // Then the page: eight turns plus the rest angle, after the curve's overshoot settles.
    open();
    spinTo("10", 119, 0.999999);  // the far end of the band, on the last segment
    EXPECT_NEAR(page->rotationAngle(), page->targetAngle() + 2880.0, 1e-9);
    EXPECT_EQ(app::spin::segmentUnderPointer(page->rotationAngle()), 6);
}

TEST_F(SpinTest, EachSegmentPaysRecordsAndTitlesItsResult) {
    open(1000.0);
    struct Case {
        int segment;
        double payout;  // credited at the stop
        bool isWin;
        double resultAmount;
        const char* title;
        const char* amountLine;
        bool confetti;
    };
    const Case cases[] = {
        {0, 250, true, 250, "MASSIVE WIN!", "You Won: ₹250", true},
        {1, 200, true, 200, "MASSIVE WIN!", "You Won: ₹200", true},
        {2, 150, true, 150, "MASSIVE WIN!", "You Won: ₹150", true},
        {3, 120, true, 120, "You Won!", "You Won: ₹120", false},
        {4, 100, true, 100, "You Won!", "You Won: ₹100", false},
        {5, 0, false, 0, "No Luck This Time", "You Lost: ₹100", false},
        {6, 0, false, -100, "Better Luck Next Time!", "You Lost: ₹100", false},
    };
    double balance = 1000.0;
    std::size_t entries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + std::string(" segment ") + std::to_string(c.segment));
        spinTo("100", kFirstDraw[c.segment]);
        balance += c.payout - 100;
        EXPECT_EQ(storedBalance(), balance);
        EXPECT_TRUE(storedDoc("users", player.userId).field("walletBalance")->isDouble());

        const cloud::Array history = storedHistory();
        ASSERT_EQ(history.size(), ++entries);
        const app::GameHistory entry = app::GameHistory::fromJson(history.back());
        EXPECT_EQ(entry.gameType, "Spin Wheel");
        EXPECT_EQ(entry.isWin, c.isWin);
        EXPECT_EQ(entry.betAmount, 100.0);
        EXPECT_EQ(entry.resultAmount, c.resultAmount);
        EXPECT_EQ(entry.multiplier, app::spin::segments()[static_cast<std::size_t>(c.segment)].value);

        EXPECT_EQ(dialogText("resultTitle"), c.title);
        EXPECT_EQ(dialogText("resultBet"), "Bet Amount: ₹100");
        EXPECT_EQ(dialogText("resultMultiplier"),
                  "Multiplier: " + fw::Format::fixed(app::spin::segments()[static_cast<std::size_t>(c.segment)].value, 1) + "x");
        EXPECT_EQ(dialogText("resultAmount"), c.amountLine);
        EXPECT_EQ(dialogText("resultBalance"), "New Balance: ₹" + fw::Format::fixed(balance, 0));
        EXPECT_EQ(dialogText("resultWinRate"), "Win Rate: " + fw::Format::fixed(entry.winRate, 1) + "%");
        EXPECT_EQ(find<QWidget>("spinConfetti")->isVisible(), c.confetti);
        EXPECT_EQ(find<QLabel>("walletBalance")->text(), "₹" + fw::Format::fixed(balance, 0));
        closeDialog();
    }
    // Five wins then two losses: the running totals carry on.
    const app::GameHistory last = app::GameHistory::fromJson(storedHistory().back());
    EXPECT_EQ(last.totalWins, 5);
    EXPECT_EQ(last.totalLosses, 2);
}

TEST_F(SpinTest, TheStakeIsTakenAtTheStartAndOneSpinRunsAtATime) {
    open(500.0);
    fw::ScriptedRandom script;
    script.ints({kFirstDraw[0]}).reals({0.5});
    type(betField(), "100");
    click(spinButton());
    QWidget* dimming = find<QWidget>("spinBusyOverlay");
    EXPECT_TRUE(dimming->isVisible()) << "while the stake is taken";
    ASSERT_TRUE(settleUntil([&] { return storedBalance() == 400.0; }));
    ASSERT_TRUE(settleUntil([&] { return !dimming->isVisible(); })) << "not while the wheel turns";
    EXPECT_GT(page->rotationAngle(), 0.0);
    EXPECT_FALSE(spinButton()->isEnabled());
    EXPECT_EQ(spinButton()->text(), "SPINNING...");

    // During the spin: a quick stake changes only the next spin; SPIN NOW does nothing.
    click(find<QPushButton>("quickBet500"));
    EXPECT_EQ(betField()->text(), "500.0");
    QMetaObject::invokeMethod(spinButton(), "clicked");  // even were it enabled, no second draw
    time->advance(4600ms);
    ASSERT_TRUE(settleUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(storedBalance(), 650.0);  // 100 x 2.5, not 500 x 2.5
    EXPECT_EQ(dialogText("resultBet"), "Bet Amount: ₹100");
    EXPECT_TRUE(spinButton()->isEnabled());
    EXPECT_EQ(spinButton()->text(), "SPIN NOW");
}

TEST_F(SpinTest, QuickStakesAndTheClearButtonFillTheField) {
    open();
    const std::pair<const char*, const char*> cases[] = {
        {"quickBet50", "50.0"}, {"quickBet100", "100.0"}, {"quickBet200", "200.0"}, {"quickBet500", "500.0"}};
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(find<QPushButton>(name)->text(), QString("₹") + QString(name).mid(8));
        click(find<QPushButton>(name));
        EXPECT_EQ(betField()->text(), text);
    }
    click(find<QToolButton>("clearBetButton"));
    EXPECT_EQ(betField()->text(), "");
}

TEST_F(SpinTest, SpinAgainRefillsTheStakeAndChecksItAgain) {
    open(1000.0);
    spinTo("75", kFirstDraw[5]);  // 0x: 925 left
    {
        fw::ScriptedRandom script;
        script.ints({kFirstDraw[4]}).reals({0.5});
        click(dialog()->findChild<QPushButton*>("spinAgainButton"));
        settle();
        EXPECT_EQ(betField()->text(), "75.0");
        EXPECT_EQ(storedBalance(), 925.0);  // not yet: 300 ms later
        time->advance(300ms);
        // A bound for a machine whose two cores the server and other tests share: the booking
        // walks the record on the server, and each frame is painted under the sanitizers.
        ASSERT_TRUE(settleUntil([&] { return dialog() && dialog()->objectName() == "spinResultDialog"; }, 60000));
        EXPECT_EQ(storedBalance(), 925.0);  // 1x: -75 then +75
    }
    // The balance drops elsewhere below the stake: the next SPIN AGAIN is refused.
    setStored("walletBalance", Value(50.0));
    ASSERT_TRUE(settleUntil([&] { return find<QLabel>("walletBalance")->text() == "₹50"; }));
    clearBars();
    fw::ScriptedRandom none;
    click(dialog()->findChild<QPushButton*>("spinAgainButton"));
    time->advance(300ms);
    settle();
    EXPECT_EQ(messageBarText(), "Insufficient balance");
    EXPECT_EQ(storedBalance(), 50.0);
}

TEST_F(SpinTest, AnIntegerBalanceIsDebitedAndCreditedAsADouble) {
    open();
    setStored("walletBalance", Value(0));
    ASSERT_TRUE(settleUntil([&] { return find<QLabel>("walletBalance")->text() == "₹0"; }));
    EXPECT_EQ(refused("10"), "Insufficient balance");
    setStored("walletBalance", Value(500));
    ASSERT_TRUE(settleUntil([&] { return find<QLabel>("walletBalance")->text() == "₹500"; }));
    spinTo("500", kFirstDraw[1]);  // the whole balance may be staked
    EXPECT_EQ(storedBalance(), 1000.0);
    EXPECT_TRUE(storedDoc("users", player.userId).field("walletBalance")->isDouble());
}

TEST_F(SpinTest, TheHistoryIsAppendedNotRewritten) {
    open();
    // Another screen books an entry after this page has read the player.
    const app::GameHistory other = app::GameHistory::createNewEntry("g1", "WinGo", true, {}, 10, 20);
    cloud::Array list;
    list.push_back(Value(other.toJson()));
    setStored("gameHistory", Value(list));
    spinTo("10", kFirstDraw[5]);
    const cloud::Array history = storedHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(app::GameHistory::fromJson(history[0]).gameType, "WinGo");
    const app::GameHistory mine = app::GameHistory::fromJson(history[1]);
    EXPECT_EQ(mine.gameType, "Spin Wheel");
    // Its running totals go on from the stored entry, not from the page's older copy.
    EXPECT_EQ(mine.totalWins, 1);
    EXPECT_EQ(mine.totalLosses, 1);
    EXPECT_EQ(dialogText("resultWinRate"), "Win Rate: 50.0%");
}

TEST_F(SpinTest, TwoPagesSpinningTheLastHundredTakeItOnce) {
    player = createPlayer();
    setStored("walletBalance", Value(100.0));
    // Two instances on one record, both showing ₹100.
    std::vector<SpinGameScreen*> pages;
    for (int i = 0; i < 2; ++i) {
        pages.push_back(show(new SpinGameScreen));
        ASSERT_TRUE(settleUntil([&] { return !pages.back()->isSpinning(); }));
    }
    fw::ScriptedRandom script;
    script.ints({kFirstDraw[5]}).reals({0.5});  // one draw only: "0x"
    for (SpinGameScreen* p : pages) p->findChild<QLineEdit*>("betField")->setText("100");
    barsShown.clear();
    for (SpinGameScreen* p : pages) p->findChild<QPushButton*>("spinButton")->click();
    ASSERT_TRUE(settleUntil([&] { return barsShown.contains("Insufficient balance") && script.realsLeft() == 0; }));
    time->advance(4500ms);
    ASSERT_TRUE(settleUntil([&] { return storedHistory().size() == 1u; }));
    settle(200);
    EXPECT_EQ(storedBalance(), 0.0);
    EXPECT_EQ(storedHistory().size(), 1u);
    EXPECT_EQ(barsShown.count("Insufficient balance"), 1);
    // The refused page spins no more and is free again.
    const auto refused = std::count_if(pages.begin(), pages.end(), [](SpinGameScreen* p) { return p->resultIndex() == 0; });
    EXPECT_EQ(refused, 1);
    for (SpinGameScreen* p : pages) EXPECT_FALSE(p->isSpinning());
}

TEST_F(SpinTest, TheHistoryDialogListsEveryGameOldestFirst) {
    player = createPlayer();
    show(new fw::Page);
    page = show(new SpinGameScreen);
    settleUntil([&] { return !page->isSpinning(); });
    click(find<QToolButton>("historyButton"));
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialogText("historyEmpty"), "No games played yet");
    click(dialog()->findChild<QPushButton*>("historyCloseButton"));
    settle();
    EXPECT_FALSE(dialog());
    closeTop();

    Map lost{{"gameId", Value("a")},
             {"gameType", Value("aviator")},
             {"betAmount", Value(50)},
             {"resultAmount", Value(0)},
             {"timestamp", Value("2025-03-05T09:07:00.000")},
             {"isWin", Value(false)},
             {"multiplier", Value()}};
    Map won{{"gameId", Value("b")},
            {"gameType", Value("Spin Wheel")},
            {"betAmount", Value(100.0)},
            {"resultAmount", Value(250.0)},
            {"timestamp", Value("2025-11-20T18:45:00.000")},
            {"isWin", Value(true)},
            {"multiplier", Value(2.5)}};
    cloud::Array list{Value(lost), Value(won)};
    setStored("gameHistory", Value(list));
    page = show(new SpinGameScreen);
    settleUntil([&] { return !page->isSpinning(); });
    click(find<QToolButton>("historyButton"));
    settle();
    ASSERT_TRUE(dialog());
    const QList<QWidget*> rows = dialog()->findChildren<QWidget*>("historyRow");
    ASSERT_EQ(rows.size(), 2);
    auto text = [](QWidget* row, const char* name) { return row->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text(rows[0], "historyBet"), "Bet: ₹50");
    EXPECT_EQ(text(rows[0], "historyMultiplier"), "Multiplier: 0.0x");
    EXPECT_EQ(text(rows[0], "historyResult"), "-₹50");
    EXPECT_EQ(text(rows[0], "historyTime"), "5/3/2025 9:07");
    EXPECT_EQ(text(rows[1], "historyMultiplier"), "Multiplier: 2.5x");
    EXPECT_EQ(text(rows[1], "historyResult"), "+₹250");
    EXPECT_EQ(text(rows[1], "historyTime"), "20/11/2025 18:45");
}

TEST_F(SpinTest, AStakeThatCannotBeTakenOrWhoseWinCouldNotBePaidStartsNoSpin) {
    struct Case {
        const char* name;
        double balance;  // read by the page
        Value stored;    // then stored
        const char* stake;
        const char* detail;  // the message after "Error updating balance: "
    };
    const Case cases[] = {
        {"an unreadable balance", 300.0, Value("lots"), "100", nullptr},
        {"a win that would overflow", 1.5e308, Value(1.5e308), "1e308", "The round's result could not be stored as a finite number"},
    };
    show(new fw::Page);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player = createPlayer("spin" + std::to_string(++n) + "@example.com");
        setStored("walletBalance", Value(c.balance));
        page = show(new SpinGameScreen);
        ASSERT_TRUE(settleUntil([&] { return !page->isSpinning(); }));
        setStored("walletBalance", c.stored);
        settle(200);
        const auto before = storedDoc("users", player.userId);
        fw::ScriptedRandom none;  // nothing may be drawn
        clearBars();
        type(betField(), c.stake);
        click(spinButton());
        ASSERT_TRUE(settleUntil([&] { return !messageBarText().isEmpty(); }));
        settle(200);
        EXPECT_TRUE(messageBarText().startsWith("Error updating balance: ")) << messageBarText().toStdString();
        if (c.detail) {
            EXPECT_EQ(messageBarText(), QStringLiteral("Error updating balance: ") + c.detail);
        }
        EXPECT_EQ(storedDoc("users", player.userId).version, before.version);  // nothing written
        EXPECT_FALSE(page->isSpinning());
        EXPECT_TRUE(spinButton()->isEnabled());
        EXPECT_FALSE(dialog());
        closeTop();
        signOut();
    }
}

TEST_F(SpinTest, LoadingFailuresLeaveAnIdlePageWithNothingToStake) {
    player = createPlayer();
    setStored("username", Value(7));  // a malformed document
    show(new fw::Page);
    page = show(new SpinGameScreen);
    ASSERT_TRUE(settleUntil([&] { return !page->isSpinning(); }));
    settle();
    EXPECT_TRUE(messageBarText().startsWith("Error loading user data: ")) << messageBarText().toStdString();
    EXPECT_EQ(find<QLabel>("walletBalance")->text(), "₹0");
    EXPECT_EQ(refused("10"), "Insufficient balance");
    closeTop();

    runTask(clients::Database::instance().collection("users").doc(player.userId).remove());
    page = show(new SpinGameScreen);
    ASSERT_TRUE(settleUntil([&] { return !page->isSpinning(); }));
    EXPECT_EQ(refused("10"), "Insufficient balance");
}

TEST_F(SpinTest, WithoutASignedInPlayerThePageGivesWayToTheLogin) {
    show(new SpinGameScreen);
    settle();
    EXPECT_TRUE(dynamic_cast<app::LoginScreen*>(navigator->top()));
}

TEST_F(SpinTest, ClosingThePageMidSpinStillBooksTheSpin) {
    player = createPlayer();
    setStored("walletBalance", Value(200.0));
    show(new fw::Page);
    page = show(new SpinGameScreen);
    settleUntil([&] { return !page->isSpinning(); });
    fw::ScriptedRandom script;
    script.ints({kFirstDraw[0]}).reals({0.5});
    type(betField(), "100");
    click(spinButton());
    ASSERT_TRUE(settleUntil([&] { return storedBalance() == 100.0 && script.intsLeft() == 0; }));
    navigator->pop();
    // The wheel's "2.5x" is paid and recorded although no page is left to show it.
    ASSERT_TRUE(settleUntil([&] { return storedHistory().size() == 1u; }));
    EXPECT_EQ(storedBalance(), 350.0);
    const app::GameHistory entry = app::GameHistory::fromJson(storedHistory().back());
    EXPECT_EQ(entry.gameType, "Spin Wheel");
    EXPECT_TRUE(entry.isWin);
    EXPECT_EQ(entry.resultAmount, 250.0);
    EXPECT_EQ(entry.multiplier, 2.5);
    time->advance(5000ms);
    settle(300);
    EXPECT_FALSE(dialog());
    EXPECT_EQ(messageBarText(), "");
}

TEST_F(SpinTest, ALostServerIsSaidAndTheBalanceCatchesUpWhenItIsBack) {
    if (!onServer()) GTEST_SKIP() << "only a server's connections can be lost";
    open(200.0);
    cutProgramsOff();
    ASSERT_TRUE(settleUntil([&] {
        return std::any_of(barsShown.begin(), barsShown.end(), [](const QString& b) { return b.startsWith("Error loading user data: "); });
    }));
    writeElsewhere("users", player.userId, Map{{"walletBalance", Value(250.0)}});  // an administrator's credit meanwhile
    letProgramsBackIn();
    ASSERT_TRUE(settleUntil([&] { return find<QLabel>("walletBalance")->text() == "₹250"; }));
    spinTo("100", kFirstDraw[0]);  // 2.5x
    EXPECT_EQ(storedBalance(), 400.0);
    EXPECT_EQ(storedHistory().size(), 1u);
}

TEST(SpinPainters, SegmentsRunClockwiseFromThreeOClock) {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    app::spin::WheelPainter().paint(p, QSizeF(300, 300));
    p.end();
    const double a = 2 * M_PI / 7;
    auto at = [&](double angle) {
        return image.pixelColor(static_cast<int>(150 + 80 * std::cos(angle)), static_cast<int>(150 + 80 * std::sin(angle))).rgb();
    };
    EXPECT_EQ(at(0.08), QColor(0xFF6A1B9A).rgb());      // segment 0 starts just below three o'clock
    EXPECT_EQ(at(-0.08), QColor(0xFFE53935).rgb());     // segment 6 ends there
    EXPECT_EQ(at(a + 0.08), QColor(0xFF1976D2).rgb());  // segment 1 follows clockwise
    EXPECT_EQ(at(3 * a + 0.08), QColor(0xFF009688).rgb());
}

TEST(SpinPainters, ConfettiRectanglesHangFromTheirCornerAndDiscsSitOnTheirCentre) {
    for (const int coin : {0, 1}) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        fw::ScriptedRandom script;
        for (int i = 0; i < app::spin::ConfettiPainter::pieceCount; ++i) script.reals({0.5, 0.5, 0.5, 0.0}).ints({0, coin});
        QPainter p(&image);
        app::spin::ConfettiPainter(fw::Random::instance()).paint(p, image.size());
        p.end();
        EXPECT_EQ(script.realsLeft(), 0);
        // s1 = 10, s2 = 5: a 10 x 5 rectangle from (50, 50), or a disc of radius 5 around it.
        EXPECT_EQ(image.pixelColor(52, 52).rgb(), QColor(0xFFF44336).rgb()) << coin;
        EXPECT_EQ(image.pixelColor(47, 50).alpha(), coin == 1 ? 255 : 0) << coin;
        EXPECT_EQ(image.pixelColor(50, 57).alpha(), 0) << coin;
    }
}

// Another program changes the balance and the history before a spin and while the wheel
// turns: every spin books on what is stored, and the page ends each spin showing the
// stored balance, and the stored history in its dialog.
TEST_F(SpinTest, TheFiguresMatchTheStoreAlsoWithAnotherWriter) {
    open(1000.0);
    // Adds `credit` to the stored balance and another game's entry to the stored history.
    auto writeTheirs = [&](const char* id, bool win, double credit) {
        const cloud::DocumentSnapshot doc = storedDoc("users", player.userId);
        std::vector<app::GameHistory> history = app::UserModel::fromJson(doc.data, doc.id()).gameHistory;
        history.push_back(app::GameHistory::createNewEntry(id, "WinGo", win, history, 10, win ? 20 : 0));
        cloud::Array list;
        for (const auto& h : history) list.push_back(Value(h.toJson()));
        writeElsewhere("users", player.userId, Map{{"walletBalance", Value(storedBalance() + credit)}, {"gameHistory", Value(list)}});
    };
    auto shownMatchesTheStore = [&] {
        EXPECT_TRUE(settleUntil([&] { return find<QLabel>("walletBalance")->text() == "₹" + fw::Format::fixed(storedBalance(), 0); }));
        closeDialog();
        click(find<QToolButton>("historyButton"));
        settle();
        ASSERT_TRUE(dialog());
        const cloud::Array stored = storedHistory();
        const QList<QLabel*> results = dialog()->findChildren<QLabel*>("historyResult");
        ASSERT_EQ(results.size(), static_cast<qsizetype>(stored.size()));
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const app::GameHistory h = app::GameHistory::fromJson(stored[i]);
            EXPECT_EQ(results[static_cast<qsizetype>(i)]->text(),
                      h.isWin ? "+₹" + fw::Format::fixed(h.resultAmount, 0) : "-₹" + fw::Format::fixed(h.betAmount, 0));
        }
        click(dialog()->findChild<QPushButton*>("historyCloseButton"));
        settle();
    };

    // Before the spin.
    writeTheirs("t1", true, 500);
    ASSERT_TRUE(settleUntil([&] { return find<QLabel>("walletBalance")->text() == "₹1500"; }));
    spinTo("100", kFirstDraw[0]);  // 2.5x
    EXPECT_EQ(storedBalance(), 1650.0);
    EXPECT_EQ(app::GameHistory::fromJson(storedHistory().back()).totalWins, 2);
    EXPECT_EQ(dialogText("resultWinRate"), "Win Rate: 100.0%");
    shownMatchesTheStore();

    // While the wheel turns.
    fw::ScriptedRandom script;
    script.ints({kFirstDraw[6]}).reals({0.5});  // -1x
    type(betField(), "100");
    click(spinButton());
    ASSERT_TRUE(settleUntil([&] { return script.realsLeft() == 0; }));  // turning
    writeTheirs("t2", false, -300);
    time->advance(4500ms);
    ASSERT_TRUE(settleUntil([&] { return dialog() && dialog()->objectName() == "spinResultDialog"; }));
    EXPECT_EQ(storedBalance(), 1250.0);
    ASSERT_EQ(storedHistory().size(), 4u);
    const app::GameHistory mine = app::GameHistory::fromJson(storedHistory().back());
    EXPECT_EQ(mine.gameType, "Spin Wheel");
    EXPECT_EQ(mine.totalWins, 2);
    EXPECT_EQ(mine.totalLosses, 2);
    EXPECT_EQ(dialogText("resultWinRate"), "Win Rate: 50.0%");
    shownMatchesTheStore();

    // And with nobody else writing.
    spinTo("100", kFirstDraw[4]);  // 1x
    EXPECT_EQ(storedBalance(), 1250.0);
    ASSERT_EQ(storedHistory().size(), 5u);
    shownMatchesTheStore();
}

}  // namespace
