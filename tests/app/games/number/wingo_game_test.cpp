// The number game: the draw and the payout rules, and the page driven through its
// widgets: rounds with scripted draws, the countdown in virtual time, the stake
// controls, the messages and what ends up in the player's document.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <chrono>

#include "app_test.h"
#include "dialog_layer.h"
#include "games/number/wingo_game.h"
#include "games/number/wingo_round.h"
#include "games/number/wingo_widgets.h"
#include "message_bar_host.h"
#include "scripted_random.h"

using namespace std::chrono_literals;
using app::wingo::Chip;
using app::wingo::NumberCell;
using cloud::Array;
using cloud::Map;
using cloud::Value;

namespace {

// ---- the rules ----

TEST(WinGoRules, DrawsTheChosenNumberOnlyThroughTheirOwnPaths) {
    // The draw is always made for the chosen number 3; `u` is the one real handed out, and `ints`
    // lists the integers handed out after it, in order.
    struct Case {
        double u;
        std::initializer_list<int> ints;
        int expected;
    };
    const Case cases[] = {
        {0.05, {0}, 3},     // the one-in-ten chance, and the coin of three gives the chosen number
        {0.0999, {0}, 3},   // just below the edge
        {0.05, {2, 8}, 8},  // the coin says no: an ordinary draw follows
        {0.1, {3}, 3},      // from 0.1 up no coin is tossed; the ordinary draw may hit
        {0.7, {6}, 6},
    };
    // Each case gets a fresh script. The second check requires drawNumber to use up exactly the
    // queued values, so a path that takes an extra value or skips one fails. For example, u = 0.05
    // with {2, 8} must take both integers: the first as the coin, the second as the draw.
    for (const auto& c : cases) {
        fw::ScriptedRandom script;
        script.reals({c.u}).ints(c.ints);
        EXPECT_EQ(app::wingo::drawNumber(3, script), c.expected) << "u = " << c.u;
        EXPECT_EQ(script.realsLeft() + script.intsLeft(), 0) << "u = " << c.u;
    }
}

// The payout is nine times the stake on a match and zero otherwise: 50 × 9 = 450, 75.5 × 9 =
// 679.5. The values are compared exactly, so these stakes must give exact products.
TEST(WinGoRules, PaysNineTimesTheStakeOnAMatchOnly) {
    struct Case {
        double stake;
        int chosen, drawn;
        double payout;
    };
    for (const auto& c : {Case{50, 3, 3, 450.0}, Case{75.5, 0, 0, 679.5}, Case{200, 3, 4, 0.0}, Case{50, 9, 0, 0.0}})
        EXPECT_EQ(app::wingo::winnings(c.stake, c.chosen, c.drawn), c.payout) << c.stake << " " << c.chosen << "/" << c.drawn;
}

TEST(WinGoRules, FiguresFromTheStoredHistoryCountEveryGame) {
    // The entries have only isWin set, so the figures can rest on nothing but the win flags and
    // the order of the entries.
    auto entries = [](std::initializer_list<bool> wins) {
        std::vector<app::GameHistory> history;
        for (bool w : wins) {
            app::GameHistory h;
            h.isWin = w;
            history.push_back(h);
        }
        return history;
    };
    // In F,T,T,T,F the three middle wins form the longest run, so the result is 3 of 5 games.
    const auto a = app::wingo::figuresFrom(entries({false, true, true, true, false}));
    EXPECT_EQ(a.games, 5);
    EXPECT_EQ(a.wins, 3);
    EXPECT_EQ(a.longestWinRun, 3);
    const auto b = app::wingo::figuresFrom(entries({true, false, true, true}));
    EXPECT_EQ(b.longestWinRun, 2);  // the run is broken by the loss
    // An empty history gives zero games rather than failing.
    EXPECT_EQ(app::wingo::figuresFrom({}).games, 0);
}

TEST(WinGoRules, StatisticsAndChipTexts) {
    struct Rate {
        std::int64_t games, wins;
        const char* text;
        bool good;
    };
    // Win rates are rounded to whole percents: 2 of 3 is 66.67, shown as "67%". Zero games give
    // "0%" with no division. The row for 1 of 2 shows that exactly half does not count as good,
    // while 60% does.
    for (const auto& r : {Rate{0, 0, "0%", false}, Rate{5, 3, "60%", true}, Rate{2, 1, "50%", false}, Rate{3, 2, "67%", true}}) {
        EXPECT_EQ(app::wingo::winRateText(r.games, r.wins), r.text);
        EXPECT_EQ(app::wingo::winRateIsGood(r.games, r.wins), r.good) << r.text;
    }
    // A custom chip shows its amount only when that amount is not one of these presets. A preset
    // amount puts the chip back to "Custom".
    const std::vector<double> presets{50, 100, 200, 500, 1000, 2000};
    EXPECT_EQ(app::wingo::customChipText(75.8, presets), "₹75");  // the whole part, not rounded
    EXPECT_EQ(app::wingo::customChipText(100, presets), "Custom");
    // rupees() rounds, unlike the chip text, and a half rounds up: 2.5 becomes ₹3.
    EXPECT_EQ(app::wingo::rupees(75.8), "₹76");
    EXPECT_EQ(app::wingo::rupees(2.5), "₹3");
}

TEST(WinGoRules, CustomAmountText) {
    using Kind = app::wingo::CustomAmount::Kind;
    struct Case {
        const char* text;
        Kind kind;
        double value;
    };
    // Text with trailing letters, an overflowing exponent and "inf" are Invalid, while "nan", "0"
    // and negatives are only Ignored. Only the Invalid kind brings a message on the page.
    for (const auto& c :
         {Case{"", Kind::Empty, 0}, Case{"0", Kind::Ignored, 0}, Case{"-20", Kind::Ignored, -20}, Case{"abc", Kind::Invalid, 0},
          Case{"12abc", Kind::Invalid, 0}, Case{"1e400", Kind::Invalid, 0}, Case{"inf", Kind::Invalid, 0}, Case{"nan", Kind::Ignored, 0},
          Case{"75.5", Kind::Accepted, 75.5}, Case{"20", Kind::Accepted, 20}}) {
        const auto parsed = app::wingo::parseCustomAmount(c.text);
        EXPECT_EQ(parsed.kind, c.kind) << c.text;
        // The value is checked for the accepted texts and for "-20", which shows that an ignored
        // amount still carries the number it parsed.
        if (c.kind == Kind::Accepted || c.text == std::string("-20")) {
            EXPECT_EQ(parsed.value, c.value) << c.text;
        }
    }
}

TEST(WinGoRules, KeepsTheTenNewestResultsNewestFirst) {
    std::vector<app::wingo::RecentResult> results;
    // Round i stores i as the third field (betAmount), so the order can be read back from it.
    // Eleven rounds overflow the ten kept entries by one.
    for (int round = 0; round < 11; ++round) app::wingo::addRecentResult(results, {round % 10, 0, static_cast<double>(round), 0, {}});
    ASSERT_EQ(results.size(), 10u);
    // Newest first means the eleventh round (betAmount 10) is at the front and the second round
    // (1) is at the back; round 0 was dropped.
    EXPECT_EQ(results.front().betAmount, 10.0);
    EXPECT_EQ(results.back().betAmount, 1.0);  // the first round's entry is gone
}

// ---- the page ----

Value history(const char* type, bool win) {
    // Builds one stored history entry with a fixed stake of 10, paying 20 on a win and 0 on a
    // loss. The game type varies, so the tests can check that figures count entries of every game.
    return Value(Map{{"gameId", Value("g")},
                     {"gameType", Value(type)},
                     {"betAmount", Value(10.0)},
                     {"resultAmount", Value(win ? 20.0 : 0.0)},
                     {"timestamp", Value("2025-03-01T14:05:09.123")},
                     {"isWin", Value(win)}});
}

// Drives the game page inside the app's test window, using the fixture's virtual clock, navigator
// and store helpers.
class WinGoTest : public AppTest {
protected:
    // Set by createPlayerWith; stored() and lastEntry() read this player's document through its
    // userId.
    app::UserModel player;

    // A new player (`email` tells several apart in one test) whose document gets `data`.
    void createPlayerWith(Map data, const std::string& email = "player@example.com") {
        // Signs the previous player out first, so a loop can create a new player for each case.
        if (clients::Auth::instance().currentUser()) signOut();
        player = createPlayer(email);
        // Waits for the write, so the page opened next sees `data` when it first loads.
        runTask(clients::Database::instance().collection("users").doc(player.userId).update(std::move(data)));
    }
    app::WinGoScreen* open(bool waitForLoad = true) {
        auto* page = show(new app::WinGoScreen);
        if (waitForLoad) {
            // The page counts as loaded once its widget named "winGoGame" is visible.
            EXPECT_TRUE(settleUntil([&] { return visible("winGoGame"); }));
        }
        return page;
    }
    bool visible(const char* name) {
        auto* w = find<QWidget>(name);
        return w && w->isVisible();
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    QColor colour(const char* name) { return find<QLabel>(name)->palette().color(QPalette::WindowText); }
    // The ten cells are named number0 to number9.
    NumberCell* cell(int n) { return find<NumberCell>(QByteArray("number" + QByteArray::number(n)).constData()); }
    Chip* chip(const char* name) { return find<Chip>(name); }
    bool dialogOpen() { return fw::DialogLayer::find(window.get())->isOpen(); }

    // Taps a number and waits (in real time only) for the countdown to start, so the
    // countdown's virtual time is the test's own from there.
    void startRound(int number) {
        // Virtual time is not advanced here, so the countdown cannot tick before the test takes
        // control of it.
        click(cell(number));
        ASSERT_TRUE(waitUntil([&] { return visible("timerBox"); }, 5000));
    }
    // Runs the countdown of `seconds` out and waits for the result dialog.
    void finishRound(int seconds) {
        // One second more than `seconds`, because the 0 stays shown for a full second before the
        // box goes. The next 500 ms cover the pause before the draw. With 10 s this is 11 s and
        // then 0.5 s.
        time->advance(std::chrono::seconds(seconds + 1));
        time->advance(500ms);
        ASSERT_TRUE(settleUntil([&] { return visible("resultDialog"); }));
    }
    // Removed widgets go at once, so find() sees only the ones on screen.
    void flushDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void playAgain() {
        // Settling and flushing afterwards leave only the widgets of the next round for find().
        click(find<QPushButton>("playAgainButton"));
        settle();
        flushDeleted();
    }
    // Back to the page underneath, with the game page gone.
    void leave() {
        // Advancing a second lets the pop finish, and the flush deletes the old page, so the next
        // open() finds the new page's widgets by name.
        navigator->pop();
        time->advance(1s);
        flushDeleted();
    }
    cloud::DocumentSnapshot stored() { return storedDoc("users", player.userId); }
    // Requires that the document has a non-empty gameHistory array; the newest entry is last.
    const Map& lastEntry(const cloud::DocumentSnapshot& doc) { return doc.field("gameHistory")->asArray().back().asMap(); }
    // Confirms `amount` in the custom stake dialog.
    void enterCustom(const QString& amount) {
        // Each call opens the dialog again from the chip, so the tests can chain several amounts
        // on one page.
        click(chip("betCustom"));
        settle();
        auto* field = find<QLineEdit>("customAmountField");
        ASSERT_NE(field, nullptr);
        type(field, amount);
        click(find<QPushButton>("customConfirm"));
        settle();
    }
};

TEST_F(WinGoTest, OpensWithTheBalanceAndTheFiguresOfTheStoredHistory) {
    // Three of the five mixed-type entries are wins (60%). Entries two to four form the run of 3
    // shown as the best.
    createPlayerWith({{"walletBalance", Value(100)},
                      {"gameHistory", Value(Array{history("aviator", false), history("Spin Wheel", true), history("WinGo", true),
                                                  history("aviator", true), history("Color Prediction", false)})}});
    open();
    EXPECT_EQ(text("balanceValue"), "₹100");
    EXPECT_EQ(text("winRateValue"), "60%");
    EXPECT_EQ(colour("winRateValue"), QColor(0xFF81C784));
    EXPECT_EQ(text("streakValue"), "0");
    EXPECT_EQ(text("bestValue"), "3");
    // With no choice made, the stake is the 50 preset and the timer is the 10 s preset.
    EXPECT_EQ(text("currentBetValue"), "₹50");
    EXPECT_EQ(text("multiplierValue"), "9.0x");
    EXPECT_TRUE(chip("bet50")->isChecked());
    EXPECT_TRUE(chip("timer10s")->isChecked());
    EXPECT_EQ(chip("betCustom")->text(), "Custom");
    EXPECT_TRUE(visible("recentEmpty"));
    EXPECT_FALSE(visible("timerBox"));
}

TEST_F(WinGoTest, NoStatisticsYetShowZerosInWhite) {
    // No gameHistory field at all: the figures start from zero games.
    createPlayerWith({{"walletBalance", Value(10.0)}});
    open();
    EXPECT_EQ(text("winRateValue"), "0%");
    EXPECT_EQ(colour("winRateValue"), QColor(Qt::white));
    EXPECT_EQ(text("streakValue"), "0");
    EXPECT_EQ(text("bestValue"), "0");
}

TEST_F(WinGoTest, AWinThenALossBookHistoryBalanceAndTheVisitsResults) {
    createPlayerWith({{"walletBalance", Value(80)}});  // an integer, as another writer may leave it
    open();
    fw::ScriptedRandom script;

    // A win with the default stake 50 on a balance of 80.
    script.reals({0.05}).ints({0});
    startRound(3);
    {
        const auto doc = stored();
        // The integer 80 read from the store must be written back as a double after the debit: 80
        // − 50 = 30.
        ASSERT_TRUE(doc.field("walletBalance")->isDouble());
        EXPECT_EQ(doc.field("walletBalance")->asDouble(), 30.0);
        EXPECT_EQ(text("balanceValue"), "₹30");
    }
    // The debit is done before the countdown shows, and only the chosen cell is marked until the
    // draw.
    EXPECT_EQ(cell(3)->role(), NumberCell::Role::Selected);
    finishRound(10);
    EXPECT_EQ(text("resultTitle"), "YOU WIN! 🎉");
    EXPECT_EQ(text("resultAmount"), "₹450.00");
    EXPECT_EQ(text("resultOutcome"), "WIN!");
    EXPECT_TRUE(find<app::wingo::LottieView>("winAnimation")->isLoaded());
    EXPECT_EQ(find<app::wingo::NumberBadge>("resultYourNumber")->number(), 3);
    EXPECT_EQ(find<app::wingo::NumberBadge>("resultDrawnNumber")->number(), 3);
    // Both means the chosen cell is also the drawn one.
    EXPECT_EQ(cell(3)->role(), NumberCell::Role::Both);
    EXPECT_TRUE(find<app::wingo::ConfettiView>("confetti")->isRunning());
    {
        const auto doc = stored();
        // The payout is added to the debited balance: 30 + 450 = 480. The stake is not given back.
        EXPECT_EQ(doc.field("walletBalance")->asNumber(), 480.0);
        EXPECT_EQ(doc.field("totalWinAmount")->asNumber(), 450.0);
        const Map& entry = lastEntry(doc);
        EXPECT_EQ(entry.find("gameType")->asText(), "WinGo");
        EXPECT_EQ(entry.find("betAmount")->asNumber(), 50.0);
        EXPECT_EQ(entry.find("resultAmount")->asNumber(), 450.0);
        EXPECT_EQ(entry.find("multiplier")->asNumber(), 9.0);
        EXPECT_TRUE(entry.find("isWin")->asBool());
    }
    EXPECT_EQ(text("balanceValue"), "₹480");
    EXPECT_EQ(text("streakValue"), "1");
    EXPECT_EQ(text("winRateValue"), "100%");
    auto* first = find<app::wingo::ResultCard>("recentCard0");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isWin());
    EXPECT_EQ(first->amountText(), "₹450");
    // The strip is 80 high and its cards fit inside it whole.
    auto* strip = find<QWidget>("recentResults");
    EXPECT_EQ(strip->height(), 80);
    EXPECT_LE(first->mapTo(strip, QPoint(0, first->height())).y(), strip->height());

    playAgain();
    EXPECT_FALSE(dialogOpen());
    // Play again clears the marks on the cells and closes the dialog.
    EXPECT_EQ(cell(3)->role(), NumberCell::Role::None);

    // A loss with the stake 200.
    click(chip("bet200"));
    EXPECT_EQ(text("currentBetValue"), "₹200");
    // u = 0.5 tosses no coin, so 7 is drawn against the chosen 2 and the round is lost.
    script.reals({0.5}).ints({7});
    startRound(2);
    finishRound(10);
    EXPECT_EQ(text("resultTitle"), "TRY AGAIN! 🎲");
    EXPECT_EQ(text("resultAmount"), "₹200.00");  // the stake, without a minus sign
    EXPECT_EQ(text("resultOutcome"), "LOST");
    EXPECT_NE(find<QLabel>("lossFace"), nullptr);
    EXPECT_EQ(cell(2)->role(), NumberCell::Role::Selected);
    EXPECT_EQ(cell(7)->role(), NumberCell::Role::Generated);
    {
        const auto doc = stored();
        // 480 − 200 = 280. totalLossAmount grows by the stake, and totalWinAmount keeps the
        // earlier 450.
        EXPECT_EQ(doc.field("walletBalance")->asNumber(), 280.0);  // nothing paid back
        EXPECT_EQ(doc.field("totalLossAmount")->asNumber(), 200.0);
        EXPECT_EQ(doc.field("totalWinAmount")->asNumber(), 450.0);
        EXPECT_EQ(doc.field("gameHistory")->asArray().size(), 2u);
        const Map& entry = lastEntry(doc);
        EXPECT_EQ(entry.find("resultAmount")->asNumber(), 0.0);
        EXPECT_EQ(entry.find("multiplier")->asNumber(), 9.0);
        EXPECT_FALSE(entry.find("isWin")->asBool());
        // The entry's running totals count both rounds of this visit: one win and one loss.
        EXPECT_EQ(entry.find("totalWins")->asInteger(), 1);
        EXPECT_EQ(entry.find("totalLosses")->asInteger(), 1);
    }
    EXPECT_EQ(text("streakValue"), "0");
    EXPECT_EQ(text("bestValue"), "1");
    EXPECT_EQ(text("winRateValue"), "50%");
    auto* newest = find<app::wingo::ResultCard>("recentCard0");
    auto* older = find<app::wingo::ResultCard>("recentCard1");
    ASSERT_TRUE(newest && older);
    EXPECT_FALSE(newest->isWin());
    // The recent card signs a loss as negative, unlike the result dialog.
    EXPECT_EQ(newest->amountText(), "₹-200");
    EXPECT_TRUE(older->isWin());
    // Exactly one real and one integer were used per round: two draws in total.
    EXPECT_EQ(script.realsLeft() + script.intsLeft(), 0);
}

TEST_F(WinGoTest, TheCountdownShowsEverySecondDownToZeroAndDrawsHalfASecondAfterTheNextTick) {
    struct Case {
        const char* chip;
        int seconds;
    };
    // A page underneath gives leave() something to pop back to, so each case ends back on it.
    show(new fw::Page);
    // Counts the players, so each case signs in with a new address.
    int player_ = 0;
    for (const auto& c : {Case{"timer5s", 5}, Case{"timer1m", 60}}) {
        SCOPED_TRACE(c.chip);
        createPlayerWith({{"walletBalance", Value(1000.0)}}, "count" + std::to_string(++player_) + "@example.com");
        open();
        click(chip(c.chip));
        EXPECT_TRUE(chip(c.chip)->isChecked());
        fw::ScriptedRandom script;
        script.reals({0.5}).ints({1});
        startRound(4);
        auto* ring = find<app::wingo::TimerRing>("timerRing");
        // The countdown starts at the full chosen length with a full ring.
        EXPECT_EQ(text("timeLeftValue"), QString::number(c.seconds));
        EXPECT_EQ(ring->fill(), 1.0);
        for (int shown = c.seconds - 1; shown >= 0; --shown) {
            time->advance(1s);
            ASSERT_EQ(text("timeLeftValue"), QString::number(shown));
            // The ring takes the first colour while more than 3 seconds show and the second from 3
            // down to 0.
            ASSERT_EQ(ring->colour(), shown > 3 ? QColor(0xFF2196F3) : QColor(0xFFF44336)) << shown;
        }
        EXPECT_EQ(ring->fill(), 0.0);
        // For 5 s: 0 shows at 5 s, the box hides at exactly 6 s, and the draw comes at 6.5 s. This
        // is the 999 ms / 1 ms and 499 ms / 1 ms split checked below.
        time->advance(999ms);
        EXPECT_TRUE(visible("timerBox"));  // 0 stays for a full second
        time->advance(1ms);
        EXPECT_FALSE(visible("timerBox"));
        time->advance(499ms);
        // The scripted real is still unused 499 ms after the box hides, so nothing is drawn before
        // the pause ends.
        EXPECT_EQ(script.realsLeft(), 1);
        time->advance(1ms);
        EXPECT_EQ(script.realsLeft(), 0);
        ASSERT_TRUE(settleUntil([&] { return visible("resultDialog"); }));
        playAgain();
        leave();
    }
}

TEST_F(WinGoTest, DuringTheCountdownOnlyTheHelpActionAnswers) {
    createPlayerWith({{"walletBalance", Value(1000.0)}});
    open();
    fw::ScriptedRandom script;
    script.reals({0.5}).ints({0});
    startRound(1);
    // The round started on cell 1; every control touched below must stay inert until it ends.
    EXPECT_FALSE(cell(5)->isEnabled());
    click(cell(5));
    click(chip("bet100"));
    click(chip("timer30s"));
    click(chip("betCustom"));
    settle();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(text("currentBetValue"), "₹50");
    EXPECT_TRUE(chip("timer10s")->isChecked());
    // A 1000 balance less one 50 stake; the ignored tap on cell 5 took nothing.
    EXPECT_EQ(stored().field("walletBalance")->asNumber(), 950.0);  // one debit only
    EXPECT_EQ(messageBarText(), "");                                // inert controls give no message

    // The panel does not pause the round; its result opens over the panel.
    click(find<QToolButton>("helpButton"));
    EXPECT_TRUE(visible("howToPlayPanel"));
    // The help texts show the same 9.0x multiplier as the page.
    EXPECT_EQ(text("howToStep4"), "If your number matches the generated number, you win 9.0x your bet!");
    EXPECT_EQ(text("howToMultiplier"), "• Winning multiplier: 9.0x");
    finishRound(10);
    // The result dialog came while the panel stayed open, and play again leaves the panel visible
    // until its own back button.
    EXPECT_TRUE(visible("howToPlayPanel"));
    playAgain();
    click(find<QPushButton>("backToGameButton"));
    EXPECT_TRUE(visible("winGoGame"));
    // After the round ends, the cells answer again.
    EXPECT_TRUE(cell(5)->isEnabled());
}

TEST_F(WinGoTest, CellsAreInertWhileTheBalanceIsBelowTheStake) {
    // 40 is below the default stake of 50, so no cell can start a round.
    createPlayerWith({{"walletBalance", Value(40.0)}});
    open();
    EXPECT_FALSE(cell(0)->isEnabled());
    click(cell(0));
    settle();
    EXPECT_FALSE(visible("timerBox"));
    EXPECT_EQ(messageBarText(), "");
    // No debit was attempted.
    EXPECT_EQ(stored().field("walletBalance")->asNumber(), 40.0);

    // A custom stake of 20 fits within 40, so the cells are enabled again without reloading.
    enterCustom("20");
    EXPECT_EQ(chip("betCustom")->text(), "₹20");
    EXPECT_TRUE(chip("betCustom")->isChecked());
    EXPECT_TRUE(cell(0)->isEnabled());
}

TEST_F(WinGoTest, ABalanceEqualToTheStakeIsDebitedToZero) {
    // The balance rule allows a stake equal to the balance: 50 − 50 leaves 0.
    createPlayerWith({{"walletBalance", Value(50.0)}});
    open();
    EXPECT_TRUE(cell(6)->isEnabled());
    startRound(6);
    EXPECT_EQ(stored().field("walletBalance")->asNumber(), 0.0);
    EXPECT_EQ(text("balanceValue"), "₹0");
}

TEST_F(WinGoTest, TheCustomStakeDialog) {
    createPlayerWith({{"walletBalance", Value(500.0)}});
    open();
    struct Case {
        const char* typed;
        const char* bet;     // "Current Bet" afterwards
        const char* custom;  // the custom chip's text
        bool customSelected;
        const char* message;
    };
    // The cases run in order on one page, so each starts from the state the previous one left.
    // After "75.8" the bet shows ₹76 (rounded) while the chip shows ₹75 (the whole part). Empty, 0
    // and −20 leave that unchanged. "100" matches a preset and clears the custom chip. "75.5"
    // rounds up to ₹76 again.
    const Case cases[] = {
        {"75.8", "₹76", "₹75", true, ""},     {"", "₹76", "₹75", true, ""},  // empty: just closes
        {"0", "₹76", "₹75", true, ""},                                       // not above 0: ignored
        {"-20", "₹76", "₹75", true, ""},      {"abc", "₹76", "₹75", true, "Please enter a valid amount"},
        {"100", "₹100", "Custom", false, ""}, {"75.5", "₹76", "₹75", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clearing the bars means each case sees only its own message.
        clearBars();
        enterCustom(c.typed);
        EXPECT_FALSE(dialogOpen());
        EXPECT_EQ(text("currentBetValue"), c.bet);
        EXPECT_EQ(chip("betCustom")->text(), c.custom);
        EXPECT_EQ(chip("betCustom")->isChecked(), c.customSelected);
        EXPECT_EQ(messageBarText(), c.message);
    }

    // The plain bar for a text that is no number; Cancel changes nothing.
    clearBars();
    enterCustom("abc");
    // The message for a non-number stays 4 s, longer than the 2 s of the load error below.
    EXPECT_EQ(fw::MessageBarHost::of(window.get())->current()->options().duration, 4s);
    click(chip("betCustom"));
    settle();
    // Typing 999 and then cancelling must leave the ₹76 stake from the last case.
    type(find<QLineEdit>("customAmountField"), "999");
    click(find<QPushButton>("customCancel"));
    settle();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(text("currentBetValue"), "₹76");
}

TEST_F(WinGoTest, AStakeTypedAsAPresetSelectsThePreset) {
    createPlayerWith({{"walletBalance", Value(500.0)}});
    open();
    // A typed amount equal to a preset selects that preset's chip, so the custom chip goes back to
    // "Custom".
    enterCustom("100");
    EXPECT_TRUE(chip("bet100")->isChecked());
    EXPECT_FALSE(chip("bet50")->isChecked());
    EXPECT_EQ(chip("betCustom")->text(), "Custom");
    EXPECT_FALSE(chip("betCustom")->isChecked());
}

TEST_F(WinGoTest, AFailedDebitStartsNoRound) {
    enum class Change { SpentElsewhere, DocumentGone, BalanceMadeText };
    struct Case {
        Change change;
        const char* message;
    };
    show(new fw::Page);
    int n = 0;
    // Each case changes the stored document after the page has loaded, so the page's copy still
    // shows 100. A stored 10 must give the insufficient-balance message, so the debit checks the
    // stored balance, not the copy. A missing document and a text balance give the general error.
    for (const auto& c : {Case{Change::SpentElsewhere, "Insufficient balance"}, Case{Change::DocumentGone, "Error updating balance"},
                          Case{Change::BalanceMadeText, "Error updating balance"}}) {
        SCOPED_TRACE(c.message + std::to_string(n));
        createPlayerWith({{"walletBalance", Value(100.0)}}, "debit" + std::to_string(++n) + "@example.com");
        open();
        // Written directly through the store client, not through the page.
        const auto ref = clients::Database::instance().collection("users").doc(player.userId);
        switch (c.change) {
            case Change::SpentElsewhere:
                runTask(ref.update(Map{{"walletBalance", Value(10.0)}}));
                break;
            case Change::DocumentGone:
                runTask(ref.remove());
                break;
            case Change::BalanceMadeText:
                runTask(ref.update(Map{{"walletBalance", Value("lots")}}));
                break;
        }
        const auto before = stored();
        clearBars();
        click(cell(8));
        // Waits until the message appears, because the debit's answer comes asynchronously.
        ASSERT_TRUE(settleUntil([&] { return !messageBarText().isEmpty(); }));
        EXPECT_EQ(messageBarText(), c.message);
        EXPECT_FALSE(visible("timerBox"));
        EXPECT_EQ(cell(8)->role(), NumberCell::Role::None);
        EXPECT_TRUE(cell(8)->isEnabled());            // the next try is open
        // An unchanged version shows that the failed debit wrote nothing at all.
        EXPECT_EQ(stored().version, before.version);  // nothing written
        leave();
    }
}

TEST_F(WinGoTest, ARoundWhoseBookingFailsSaysSoAndCountsNoWin) {
    show(new fw::Page);
    int n = 0;
    for (const bool win : {true, false}) {
        SCOPED_TRACE(win ? "a win" : "a loss");
        createPlayerWith({{"walletBalance", Value(500.0)}}, "unbooked" + std::to_string(++n) + "@example.com");
        open();
        fw::ScriptedRandom script;
        if (win)
            script.reals({0.05}).ints({0});
        else
            script.reals({0.5}).ints({7});
        startRound(3);
        // Another writer leaves a total the booking cannot add to: nothing can be booked.
        const char* total = win ? "totalWinAmount" : "totalLossAmount";
        runTask(clients::Database::instance().collection("users").doc(player.userId).update(Map{{total, Value("lots")}}));
        clearBars();
        // 11 s of countdown and a 0.5 s pause bring the draw, then the failing booking.
        time->advance(11s);
        time->advance(500ms);
        ASSERT_TRUE(settleUntil([&] { return !messageBarText().isEmpty(); }));
        EXPECT_EQ(messageBarText(), "Error updating balance");
        // Extra settling gives a wrongly opened dialog time to appear.
        settle(200);
        EXPECT_FALSE(dialogOpen());
        EXPECT_FALSE(find<app::wingo::ConfettiView>("confetti")->isRunning());
        EXPECT_EQ(text("streakValue"), "0");
        EXPECT_EQ(text("winRateValue"), "0%");
        EXPECT_EQ(find<app::wingo::ResultCard>("recentCard0"), nullptr);
        // 500 − 50: the stake stays taken, and even the drawn win pays nothing, because nothing
        // was booked.
        EXPECT_EQ(stored().field("walletBalance")->asNumber(), 450.0);  // the stake only
        EXPECT_EQ(stored().field("gameHistory")->asArray().size(), 0u);
        EXPECT_TRUE(cell(3)->isEnabled());
        leave();
    }
}

TEST_F(WinGoTest, MessagesWhenTheRecordCannotBeRead) {
    createPlayer();
    // Removes the signed-in player's document before the page loads.
    runTask(clients::Database::instance().collection("users").doc(clients::Auth::instance().currentUser()->uid).remove());
    show(new app::WinGoScreen);
    ASSERT_TRUE(settleUntil([&] { return !messageBarText().isEmpty(); }));
    EXPECT_EQ(messageBarText(), "User data not found");
    // The bar's colour, icon, 2 s duration and floating flag are all part of the expected error
    // display.
    const auto& bar = fw::MessageBarHost::of(window.get())->current()->options();
    EXPECT_EQ(bar.background, QColor(0xFFC62828));
    EXPECT_EQ(bar.icon, "error_outline");
    EXPECT_EQ(bar.duration, 2s);
    EXPECT_TRUE(bar.floating);
    // With no record the page stays on its loading widget and never shows the game.
    EXPECT_TRUE(visible("winGoLoading"));  // stays
}

TEST_F(WinGoTest, AMalformedRecordOpensTheGameWithNothing) {
    // A text balance is not a number. The page still opens, shows ₹0, and so disables every cell
    // against the 50 stake.
    createPlayerWith({{"walletBalance", Value("a lot")}});
    show(new app::WinGoScreen);
    ASSERT_TRUE(settleUntil([&] { return visible("winGoGame"); }));
    EXPECT_EQ(messageBarText(), "Error fetching user data");
    EXPECT_EQ(text("balanceValue"), "₹0");
    EXPECT_FALSE(cell(0)->isEnabled());
}

TEST_F(WinGoTest, WithoutASignedInPlayerThePageLeavesAtOnce) {
    // No player is created here, so the page finds nobody signed in.
    show(new fw::Page);
    auto* page = show(new app::WinGoScreen);
    QPointer<app::WinGoScreen> watch(page);
    settle();
    // The page may already be deleted or only closed; either way the navigator is back to the
    // single page underneath.
    EXPECT_TRUE(!watch || watch->isClosed());
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(messageBarText(), "");
}

TEST_F(WinGoTest, ARoundClosedDuringItsDebitOrItsCountdownIsStillDrawnAndBooked) {
    show(new fw::Page);
    int n = 0;
    // The first case pops during the countdown (3 s in). The second pops right after the tap,
    // while the debit is still being written.
    for (const bool inTheCountdown : {true, false}) {
        SCOPED_TRACE(inTheCountdown ? "closed in the countdown" : "closed while the stake is taken");
        createPlayerWith({{"walletBalance", Value(500.0)}}, "closed" + std::to_string(++n) + "@example.com");
        open();
        fw::ScriptedRandom script;
        script.reals({0.05}).ints({0});
        if (inTheCountdown) {
            startRound(2);
            time->advance(3s);
        } else {
            click(cell(2));  // the debit is on its way to the store
            // The timer box is not yet visible, which shows that the debit has not yet come back.
            ASSERT_FALSE(visible("timerBox"));
        }
        navigator->pop();
        // After the pop, the booking still happens; this waits for its single entry.
        ASSERT_TRUE(settleUntil([&] { return stored().field("gameHistory")->asArray().size() == 1; }));
        settle(200);
        EXPECT_EQ(script.realsLeft() + script.intsLeft(), 0);  // drawn once
        const auto doc = stored();
        // 500 − 50 + 450 = 900.
        EXPECT_EQ(doc.field("walletBalance")->asNumber(), 900.0);  // -50, then nine times it
        EXPECT_EQ(doc.field("totalWinAmount")->asNumber(), 450.0);
        const Map& entry = lastEntry(doc);
        EXPECT_EQ(entry.find("gameType")->asText(), "WinGo");
        EXPECT_TRUE(entry.find("isWin")->asBool());
        EXPECT_EQ(entry.find("betAmount")->asNumber(), 50.0);
        EXPECT_EQ(entry.find("resultAmount")->asNumber(), 450.0);
        // Twenty virtual seconds would cover any leftover countdown; a second draw would leave a
        // second entry.
        time->advance(20s);  // no countdown of the closed page draws again
        settle(200);
        EXPECT_EQ(stored().field("gameHistory")->asArray().size(), 1u);
        EXPECT_FALSE(dialogOpen());
        EXPECT_EQ(messageBarText(), "");
        flushDeleted();
    }
}

TEST_F(WinGoTest, AStakeWhoseWinCouldNotBeStoredIsRefusedBeforeTheDebit) {
    struct Case {
        const char* name;
        Map record;
        const char* stake;
    };
    // The stake passes the balance check in each case, but the win could not be stored as a finite
    // double. 9 × 5e307 = 4.5e308 is above the largest double. 1.7e308 − 1e307 = 1.6e308, plus
    // 9e307, overflows. In the third case the 1e307 stake equals the balance, but 1.7e308 + 9e307
    // overflows the win total.
    const Case cases[] = {
        {"the payout", {{"walletBalance", Value(1e308)}}, "5e307"},          // 9 x 5e307 overflows
        {"the balance paid", {{"walletBalance", Value(1.7e308)}}, "1e307"},  // 1.6e308 + 9e307 overflows
        {"the win total", {{"walletBalance", Value(1e307)}, {"totalWinAmount", Value(1.7e308)}}, "1e307"},
    };
    show(new fw::Page);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createPlayerWith(c.record, "huge" + std::to_string(++n) + "@example.com");
        open();
        enterCustom(c.stake);
        // This script holds no values, so the round must not reach a draw.
        fw::ScriptedRandom none;  // nothing may be drawn
        const auto before = stored();
        clearBars();
        click(cell(4));
        ASSERT_TRUE(settleUntil([&] { return !messageBarText().isEmpty(); }));
        EXPECT_EQ(messageBarText(), "Error updating balance");
        settle(200);
        // The stake is refused before anything is written, so the version stays the same.
        EXPECT_EQ(stored().version, before.version);  // nothing written
        EXPECT_FALSE(visible("timerBox"));
        EXPECT_TRUE(cell(4)->isEnabled());
        leave();
    }
}

TEST_F(WinGoTest, ADrawnWinIsBookedAndPaidEvenWhenThePageClosesRightAfterTheDraw) {
    createPlayerWith({{"walletBalance", Value(500.0)}});
    show(new fw::Page);
    open();
    fw::ScriptedRandom script;
    script.reals({0.05}).ints({0});
    startRound(2);
    // 11.5 s ends the countdown and the pause, so the draw has been made before the pop.
    time->advance(11s);
    time->advance(500ms);
    ASSERT_EQ(script.realsLeft(), 0);  // drawn; the booking is on its way
    navigator->pop();
    // The booking completes after the page is gone: 500 − 50 + 450 = 900 with one entry.
    ASSERT_TRUE(settleUntil([&] {
        const auto doc = stored();
        return doc.field("walletBalance")->asNumber() == 900.0 && doc.field("gameHistory")->asArray().size() == 1;
    }));
    settle(200);
    // No dialog or message from the closed page.
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(messageBarText(), "");
}

TEST_F(WinGoTest, ARoundClosedInThePauseBeforeItsDrawIsStillDrawnAndBooked) {
    createPlayerWith({{"walletBalance", Value(500.0)}});
    show(new fw::Page);
    open();
    fw::ScriptedRandom script;
    script.reals({0.05}).ints({0});
    startRound(2);
    // At 11 s the box is gone but the draw is still pending; the pop falls in that pause.
    time->advance(11s);  // the countdown is out; the draw is 500 ms away
    ASSERT_EQ(script.realsLeft(), 1);
    navigator->pop();
    ASSERT_TRUE(settleUntil([&] {
        const auto doc = stored();
        return doc.field("walletBalance")->asNumber() == 900.0 && doc.field("gameHistory")->asArray().size() == 1;
    }));
    settle(200);
    // The draw still happens once after the page is closed.
    EXPECT_EQ(script.realsLeft() + script.intsLeft(), 0);
    const auto doc = stored();
    const Map& entry = lastEntry(doc);
    EXPECT_TRUE(entry.find("isWin")->asBool());
    EXPECT_EQ(entry.find("resultAmount")->asNumber(), 450.0);
    EXPECT_EQ(doc.field("totalWinAmount")->asNumber(), 450.0);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(messageBarText(), "");
}

TEST_F(WinGoTest, TheEntrysRunningTotalsFollowTheStoredHistory) {
    createPlayerWith({{"walletBalance", Value(500.0)}});
    open();
    fw::ScriptedRandom script;
    script.reals({0.5}).ints({7});
    startRound(2);
    // During the countdown another screen books two wins.
    Array theirs;
    std::vector<app::GameHistory> list;
    for (const char* id : {"w1", "w2"}) {
        list.push_back(app::GameHistory::createNewEntry(id, "Spin Wheel", true, list, 10, 20));
        theirs.push_back(Value(list.back().toJson()));
    }
    // Written as another program would, behind the page's copy of the document.
    writeElsewhere("users", player.userId, Map{{"gameHistory", Value(theirs)}});
    finishRound(10);
    const auto doc = stored();
    // The page's loss is added after the two foreign wins instead of replacing them.
    ASSERT_EQ(doc.field("gameHistory")->asArray().size(), 3u);
    const Map& entry = lastEntry(doc);
    EXPECT_EQ(entry.find("gameType")->asText(), "WinGo");
    // The entry's totals come from the stored history at booking time: 2 wins and 1 loss give 200
    // / 3 ≈ 66.67%.
    EXPECT_EQ(entry.find("totalWins")->asInteger(), 2);
    EXPECT_EQ(entry.find("totalLosses")->asInteger(), 1);
    EXPECT_DOUBLE_EQ(entry.find("winRate")->asNumber(), 200.0 / 3.0);
}

// The page follows its own writes from its copy; what another program writes meanwhile
// still shows in the figures, which always match the stored history.
TEST_F(WinGoTest, TheFiguresMatchTheStoredHistoryAlsoWithAnotherWriter) {
    std::vector<app::GameHistory> list;
    // Adds an entry whose running totals follow every entry so far, and returns the whole list as
    // a stored array.
    auto add = [&](const char* id, bool win) {
        list.push_back(app::GameHistory::createNewEntry(id, "Spin Wheel", win, list, 10, win ? 20 : 0));
        Array all;
        for (const auto& h : list) all.push_back(Value(h.toJson()));
        return Value(all);
    };
    add("a", false);
    // The stored history is a loss then a win, which gives 50%.
    createPlayerWith({{"walletBalance", Value(500.0)}, {"gameHistory", add("b", true)}});
    open();
    EXPECT_EQ(text("winRateValue"), "50%");
    // Recomputes the figures from the stored document. The page's best is the larger of the stored
    // longest run and the page's own streak, which the caller passes in.
    auto figuresMatchTheStore = [&](int streak) {
        const auto doc = stored();
        const auto figures = app::wingo::figuresFrom(app::UserModel::fromJson(doc.data, player.userId).gameHistory);
        EXPECT_EQ(text("winRateValue"), app::wingo::winRateText(figures.games, figures.wins));
        EXPECT_EQ(text("bestValue"), QString::number(std::max<std::int64_t>(figures.longestWinRun, streak)));
        EXPECT_EQ(text("balanceValue"), app::wingo::rupees(doc.field("walletBalance")->asNumber()));
    };
    fw::ScriptedRandom script;

    // Two wins elsewhere before the bet: the bet shows them.
    add("c", true);
    // The store now has four entries with three wins. The bet must pick them up, which gives 75%.
    writeElsewhere("users", player.userId, Map{{"gameHistory", add("d", true)}});
    script.reals({0.5}).ints({7});
    startRound(2);
    EXPECT_EQ(text("winRateValue"), "75%");
    figuresMatchTheStore(0);
    // A loss elsewhere during the countdown: the result shows it beside the page's own loss.
    Array withTheirs = stored().field("gameHistory")->asArray();
    // A foreign loss is appended to the stored four entries. With the page's loss that makes six
    // entries with three wins: 50%.
    withTheirs.push_back(Value(app::GameHistory::createNewEntry("e", "aviator", false, list, 10, 0).toJson()));
    writeElsewhere("users", player.userId, Map{{"gameHistory", Value(withTheirs)}});
    finishRound(10);
    EXPECT_EQ(stored().field("gameHistory")->asArray().size(), 6u);
    EXPECT_EQ(text("winRateValue"), "50%");
    figuresMatchTheStore(0);
    playAgain();

    // Rounds with nobody else writing: a win (paid) and a loss.
    script.reals({0.05}).ints({0});
    // The win makes 4 wins in 7 entries (57.14%, shown as 57%), and the streak becomes 1.
    startRound(4);
    figuresMatchTheStore(0);
    finishRound(10);
    EXPECT_EQ(text("winRateValue"), "57%");
    figuresMatchTheStore(1);
    playAgain();
    // The loss makes 4 wins in 8 entries: 50%.
    script.reals({0.5}).ints({1});
    startRound(4);
    finishRound(10);
    EXPECT_EQ(text("winRateValue"), "50%");
    figuresMatchTheStore(1);
    // Three stakes of 50 are taken and one win of 450 is paid: 500 − 150 + 450 = 800.
    EXPECT_EQ(stored().field("walletBalance")->asNumber(), 500.0 - 150.0 + 450.0);
}

}  // namespace
