// The colour prediction game: the countdown in virtual time, what a won or lost round
// takes, pays and records, the stake controls, the recent losses and the history section,
// and the rounds that must not play (no colour, a bad stake, a closed page).

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app_test.h"
#include "games/colour/color_prediction.h"
#include "home/home_screen.h"
#include "scripted_random.h"

using app::ColorPredictionGameScreen;
using cloud::Map;
using cloud::Value;
using namespace std::chrono_literals;

namespace {

// The integers a scripted draw returns for each colour. A draw of kBlue ends in "Winning Color:
// Blue", so the page's colours follow this order.
enum Draw { kRed = 0, kGreen = 1, kBlue = 2, kYellow = 3 };

// Most tests call open(), which sets `player` and `page`. Rounds are driven with scripted draws
// and virtual time, and results are checked through the fixture's own store handle.
class ColorTest : public AppTest {
protected:
    app::UserModel player;
    ColorPredictionGameScreen* page = nullptr;

    // The default balance is a double. AnIntegerBalanceIsChangedAsADouble passes an integer Value
    // instead. The wait uses EXPECT, so a page that never finishes loading is recorded but the
    // test goes on.
    ColorPredictionGameScreen* open(Value balance = Value(1000.0)) {
        player = createPlayer();
        setStored("walletBalance", std::move(balance));
        page = show(new ColorPredictionGameScreen);
        EXPECT_TRUE(settleUntil([&] { return find<QWidget>("loadingView") && !find<QWidget>("loadingView")->isVisible(); }));
        return page;
    }
    // Writes through the app's client as the signed-in player, unlike writeElsewhere's separate
    // handle. runTask waits for the update to finish.
    void setStored(const char* key, Value value) {
        Map change;
        change.set(key, std::move(value));
        runTask(clients::Database::instance().collection("users").doc(player.userId).update(std::move(change)));
    }
    // Read through the fixture's own handle. The document must exist and hold walletBalance.
    double storedBalance() { return storedDoc("users", player.userId).field("walletBalance")->asNumber(); }
    std::vector<app::GameHistory> storedHistory() {
        const cloud::DocumentSnapshot doc = storedDoc("users", player.userId);
        // Parsed by UserModel::fromJson, so the entries are what the app itself reads back.
        return app::UserModel::fromJson(doc.data, doc.id()).gameHistory;
    }

    QPushButton* button(const char* name) { return find<QPushButton>(name); }
    QPushButton* start() { return button("startButton"); }
    QString countdown() { return find<QLabel>("countdown")->text(); }
    // Visible labels with the given object name, in findChildren order. isVisibleTo the window
    // leaves out labels whose parents are hidden.
    QStringList texts(const char* name) {
        QStringList out;
        for (QLabel* l : window->findChildren<QLabel*>(name))
            if (l->isVisibleTo(window.get())) out << l->text();
        return out;
    }

    // Picks the colour, starts, and lets the countdown run out and the round play to its
    // dialog, with the draw scripted.
    void playRound(const char* tile, int draw) {
        // While `script` lives, draws come from its queue. intsLeft() being 0 afterwards shows
        // exactly one integer was drawn.
        fw::ScriptedRandom script;
        script.ints({draw});
        click(button(tile));
        click(start());
        // The countdown shows 10 down to 0 and plays on its eleventh tick, so 11 s of virtual time
        // starts the round.
        time->advance(11s);
        // The stake write and the draw happen between the countdown's end and the dialog. The wait
        // allows up to 10 s of real time.
        ASSERT_TRUE(settleUntil([&] { return dialog() && dialog()->objectName() == "colorResultDialog"; }, 10000));
        EXPECT_EQ(script.intsLeft(), 0);
    }
    // PLAY AGAIN also clears the colour pick, so each playRound clicks a tile again.
    void playAgain() {
        ASSERT_NE(dialog(), nullptr);
        click(dialog()->findChild<QPushButton*>("playAgainButton"));
        settle();
    }
};

// Keeps the painter's warnings while it lives; every message still reaches the handler before.
class PainterWarnings {
public:
    // Installs keep as Qt's message handler and saves the handler it replaces. current_ points at
    // the latest instance, since keep is a plain function and cannot hold state.
    PainterWarnings() : previous_(qInstallMessageHandler(keep)) { current_ = this; }
    ~PainterWarnings() {
        // The saved handler is put back before current_ is cleared, so no message reaches keep
        // with a dangling instance.
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList list;

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!current_) return;
        // Any message containing "QPainter" is kept, whatever its type.
        if (message.contains("QPainter")) current_->list.append(message);
        // Forwarding keeps the normal output while the warnings are collected.
        if (current_->previous_) current_->previous_(type, context, message);
    }
    static inline PainterWarnings* current_ = nullptr;
    QtMessageHandler previous_;
};

// Opened from its home card, with the slide in, the page paints every frame without the
// painter complaining on standard error.
TEST_F(ColorTest, OpensWithoutPainterWarnings) {
    // Created before the page exists, so warnings from building and sliding in the page are
    // caught.
    PainterWarnings warnings;
    player = createPlayer();
    navigator->push(new app::HomeScreen, fw::Transition::none());
    ASSERT_TRUE(settleUntil([&] {
        auto* c = find<QAbstractButton>("card_Color Prediction");
        return c && c->isVisible();
    }));
    click(find<QAbstractButton>("card_Color Prediction"));
    // Thirty frames, each 20 ms of real time plus 20 ms of virtual time, repainting every step of
    // the card's transition to the game.
    for (int frame = 0; frame < 30; ++frame) {
        settle(20);
        window->repaint();
    }
    ASSERT_TRUE(settleUntil([&] { return find<QWidget>("loadingView") && !find<QWidget>("loadingView")->isVisible(); }));
    window->repaint();
    (void)window->grab();
    EXPECT_TRUE(warnings.list.isEmpty()) << warnings.list.join("\n").toStdString();
}

TEST_F(ColorTest, StartingWithoutAColourIsRefused) {
    open();
    click(start());
    settle();
    EXPECT_EQ(messageBarText(), "Please select a color first!");
    EXPECT_TRUE(start()->isEnabled());
    // The refusal bar's look: red, floating, 10 px margins on each side, shown for four seconds.
    const fw::MessageBar::Options bar = fw::MessageBarHost::of(window.get())->current()->options();
    EXPECT_EQ(bar.background, fw::colors::red800);
    EXPECT_TRUE(bar.floating);
    EXPECT_EQ(bar.margins, QMargins(10, 10, 10, 10));
    EXPECT_EQ(bar.duration, 4s);
    // 12 s passes what would be the eleventh tick. The countdown still reads "10" and no stake is
    // taken, so no round ever started.
    time->advance(12s);
    settle();
    EXPECT_EQ(countdown(), "10");
    EXPECT_EQ(storedBalance(), 1000.0);
}

TEST_F(ColorTest, TheCountdownRunsTenToZeroAndPlaysAtTheEleventhSecond) {
    open();
    fw::ScriptedRandom script;
    script.ints({kBlue});
    click(button("colorTileRed"));
    click(start());
    // While counting, START is disabled and shows the in-progress text.
    EXPECT_FALSE(start()->isEnabled());
    EXPECT_EQ(start()->text(), "GAME IN PROGRESS...");
    // Eleven checks, one per virtual second: 10, 9, ... 0. The loop advances 11 s in all.
    for (int shown = 10; shown >= 0; --shown) {
        EXPECT_EQ(countdown(), QString::number(shown));
        time->advance(1s);
    }
    // The eleventh tick: the round is on its way and START is free again.
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_EQ(start()->text(), "START GAME");
    // The default stake is 100: 1000 - 100 = 900 once the round takes it.
    ASSERT_TRUE(settleUntil([&] { return storedBalance() == 900.0; }));
    ASSERT_TRUE(settleUntil([&] { return dialog() != nullptr; }));
}

TEST_F(ColorTest, AWonRoundTakesTheStakeThenPaysTwiceIt) {
    open();
    playRound("colorTileRed", kRed);
    // 1000 - 100 stake + 200 (twice the stake) = 1100.
    EXPECT_EQ(storedBalance(), 1100.0);
    // The balance is written back as a double.
    EXPECT_TRUE(storedDoc("users", player.userId).field("walletBalance")->isDouble());
    EXPECT_EQ(dialogText("resultTitle"), "🎉 WINNER! 🎉");
    EXPECT_EQ(dialogText("resultYouWon"), "YOU WON");
    EXPECT_EQ(dialogText("resultBox"), "₹200.00");
    EXPECT_EQ(find<QLabel>("walletBalance")->text(), "₹1100.00");

    const auto history = storedHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].gameType, "Color Prediction");
    EXPECT_TRUE(history[0].isWin);
    EXPECT_EQ(history[0].betAmount, 100.0);
    EXPECT_EQ(history[0].resultAmount, 200.0);
    EXPECT_FALSE(history[0].multiplier);

    // Confetti for three seconds over the whole page.
    QWidget* confetti = find<QWidget>("colorConfetti");
    // The confetti covers the page: visible at 2.9 s, hidden at 3.1 s.
    EXPECT_TRUE(confetti->isVisible());
    EXPECT_EQ(confetti->geometry(), page->rect());
    time->advance(2900ms);
    EXPECT_TRUE(confetti->isVisible());
    time->advance(200ms);
    EXPECT_FALSE(confetti->isVisible());

    // The dialog grows in over 500 ms; PLAY AGAIN clears the pick.
    EXPECT_DOUBLE_EQ(dialog()->property("scale").toDouble(), 1.0);
    EXPECT_TRUE(button("colorTileRed")->property("selected").toBool());
    playAgain();
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(button("colorTileRed")->property("selected").toBool());
}

TEST_F(ColorTest, ALostRoundNamesTheDrawnColourAndKeepsTheFiveLatest) {
    open(Value(5000.0));
    playRound("colorTileRed", kBlue);
    // 5000 - 100 = 4900, with no payout on a loss.
    EXPECT_EQ(storedBalance(), 4900.0);
    EXPECT_EQ(dialogText("resultTitle"), "Try Again!");
    EXPECT_EQ(dialogText("resultBox"), "Winning Color: Blue");
    EXPECT_EQ(dialogText("resultChoice"), "You chose Red");
    EXPECT_EQ(dialogText("resultYouWon"), "<none>");
    const auto history = storedHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(history[0].isWin);
    EXPECT_EQ(history[0].resultAmount, 0.0);
    playAgain();
    EXPECT_EQ(texts("recentLossName"), QStringList({"Blue"}));

    // Five more losses at 100 each leave 4400. The recent list is newest first and holds five
    // entries, so the first Blue drops out: draws Blue, Green, Yellow, Green, Blue, Yellow read
    // back as Yellow, Blue, Green, Yellow, Green.
    for (const int draw : {kGreen, kYellow, kGreen, kBlue, kYellow}) {
        playRound("colorTileRed", draw);
        playAgain();
    }
    EXPECT_EQ(texts("recentLossName"), QStringList({"Yellow", "Blue", "Green", "Yellow", "Green"}));
    EXPECT_EQ(storedBalance(), 4400.0);
}

TEST_F(ColorTest, TheStakeComesFromTheChipsOrTheField) {
    open(Value(10000.0));
    struct Case {
        const char* chip;   // or null
        const char* typed;  // or null
        double stake;
    };
    // The typed 250 sets the stake when no chip is clicked. The later 1000 chip replaces it. Every
    // round wins, so the balance goes 10000 → 10500 → 10750 → 11750.
    const Case cases[] = {{"stakeChip500", nullptr, 500}, {nullptr, "250", 250}, {"stakeChip1000", nullptr, 1000}};
    double balance = 10000.0;
    std::size_t n = 0;
    for (const Case& c : cases) {
        if (c.chip) click(button(c.chip));
        if (c.typed) type(find<QLineEdit>("stakeField"), c.typed);
        playRound("colorTileGreen", kGreen);
        balance += c.stake;  // -stake, +2 x stake
        EXPECT_EQ(storedBalance(), balance) << c.stake;
        // The result box shows twice the stake, with two decimals.
        EXPECT_EQ(dialogText("resultBox"), "₹" + fw::Format::fixed(2 * c.stake, 2));
        const auto history = storedHistory();
        ASSERT_EQ(history.size(), ++n);
        EXPECT_EQ(history.back().betAmount, c.stake);
        playAgain();
    }
    // The chip matching the stake is the highlighted one.
    EXPECT_TRUE(button("stakeChip1000")->isChecked());
    EXPECT_FALSE(button("stakeChip500")->isChecked());
}

TEST_F(ColorTest, TheStakeFieldTakesDigitsAndIgnoresWhatDoesNotFit) {
    open();
    auto* field = find<QLineEdit>("stakeField");
    // Only digits are kept: "12a-3." becomes "123".
    type(field, "12a-3.");
    EXPECT_EQ(field->text(), "123");
    click(button("stakeChip200"));
    EXPECT_EQ(field->text(), "123");  // a chip does not write the field
    EXPECT_TRUE(button("stakeChip200")->isChecked());
    // Twenty digits do not parse as a 64-bit integer, so the stake stays at the 200 chip.
    field->setText("99999999999999999999");  // beyond a 64-bit integer: the stake stays
    EXPECT_TRUE(button("stakeChip200")->isChecked());
    // Typing an amount that equals a chip's value checks that chip.
    type(field, "500");
    EXPECT_TRUE(button("stakeChip500")->isChecked());
    field->clear();  // empty: unchanged
    EXPECT_TRUE(button("stakeChip500")->isChecked());
}

TEST_F(ColorTest, BadStakesAreRefusedOnlyWhenTheCountdownEnds) {
    open(Value(300.0));
    // 301 is more than the balance of 300. A stake of 0 is invalid.
    const std::pair<const char*, const char*> cases[] = {{"301", "Insufficient balance"}, {"0", "Invalid bet amount"}};
    fw::ScriptedRandom none;  // nothing is drawn
    for (const auto& [stake, message] : cases) {
        type(find<QLineEdit>("stakeField"), stake);
        click(button("colorTileBlue"));
        // Clears the previous case's bar, so the empty check below only sees this case.
        clearBars();
        click(start());
        // At 10 s the countdown has not played, so no refusal is shown yet. It appears at the
        // eleventh second.
        time->advance(10s);
        settle();
        EXPECT_EQ(messageBarText(), "") << "not before the round plays";
        time->advance(1s);
        settle();
        EXPECT_EQ(messageBarText(), message);
        EXPECT_TRUE(start()->isEnabled());
    }
    // Neither refused round wrote the balance or the history.
    EXPECT_EQ(storedBalance(), 300.0);
    EXPECT_TRUE(storedHistory().empty());
}

TEST_F(ColorTest, AnIntegerBalanceIsChangedAsADouble) {
    // An integer 500 is stored. A Yellow win turns it into 600 as a double.
    open(Value(500));
    playRound("colorTileYellow", kYellow);
    const cloud::DocumentSnapshot doc = storedDoc("users", player.userId);
    const Value* stored = doc.field("walletBalance");
    EXPECT_TRUE(stored->isDouble());
    EXPECT_EQ(stored->asDouble(), 600.0);
}

TEST_F(ColorTest, TheHistorySectionShowsTheFiveLatestOfEveryGameWithRunningRates) {
    open();
    playRound("colorTileRed", kRed);
    playAgain();
    playRound("colorTileRed", kGreen);
    playAgain();
    playRound("colorTileRed", kBlue);
    playAgain();
    const auto history = storedHistory();
    ASSERT_EQ(history.size(), 3u);
    // The newest entry carries running totals: one win (the first round) and two losses.
    EXPECT_EQ(history[2].totalWins, 1);
    EXPECT_EQ(history[2].totalLosses, 2);
    // Newest first. The rates are wins over rounds so far: 1/3 = 33.3%, 1/2 = 50.0%, 1/1 = 100.0%.
    // Amounts show one decimal.
    EXPECT_EQ(texts("historyAmount"), QStringList({"Lost ₹100.0", "Lost ₹100.0", "Won ₹200.0"}));
    EXPECT_EQ(texts("historyWinRate"), QStringList({"Win Rate: 33.3%", "Win Rate: 50.0%", "Win Rate: 100.0%"}));

    // Another game's entry lands in between; it is kept, and listed with the others.
    const app::GameHistory other = app::GameHistory::createNewEntry("w1", "WinGo", true, history, 40, 80);
    // The other game's entry was built with the stored history, so its totals continue from it.
    // setStored then replaces the whole gameHistory array.
    cloud::Array list;
    for (const auto& h : history) list.push_back(Value(h.toJson()));
    list.push_back(Value(other.toJson()));
    setStored("gameHistory", Value(list));
    for (const int draw : {kGreen, kYellow, kBlue}) {
        playRound("colorTileRed", draw);
        playAgain();
    }
    const auto after = storedHistory();
    // 3 + 1 + 3 = 7 entries. The five latest, newest first: three new losses, the other game's win
    // of 80, and the third original loss.
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[3].gameType, "WinGo");
    EXPECT_EQ(after.back().gameType, "Color Prediction");
    EXPECT_EQ(texts("historyAmount"), QStringList({"Lost ₹100.0", "Lost ₹100.0", "Lost ₹100.0", "Won ₹80.0", "Lost ₹100.0"}));

    // The rows stand through a countdown's ticks: nothing they show has changed.
    const QList<QFrame*> rows = window->findChildren<QFrame*>("historyEntry");
    // The same widget pointers after 3 s of counting show the rows are not rebuilt on each tick.
    const QList<QFrame*> losses = window->findChildren<QFrame*>("recentLoss");
    click(button("colorTileRed"));
    click(start());
    time->advance(3s);
    settle();
    EXPECT_EQ(countdown(), "7");
    EXPECT_EQ(window->findChildren<QFrame*>("historyEntry"), rows);
    EXPECT_EQ(window->findChildren<QFrame*>("recentLoss"), losses);
}

TEST_F(ColorTest, ClosingThePageDuringTheCountdownCancelsTheRound) {
    player = createPlayer();
    setStored("walletBalance", Value(1000.0));
    // The plain page underneath is what remains once the game page is popped.
    show(new fw::Page);
    page = show(new ColorPredictionGameScreen);
    settleUntil([&] { return !find<QWidget>("loadingView")->isVisible(); });
    fw::ScriptedRandom none;  // a draw would end the test
    click(button("colorTileRed"));
    click(start());
    time->advance(5s);
    navigator->pop();
    // 20 s more passes well beyond the eleventh tick. Had the round survived the pop, it would
    // have taken a stake.
    time->advance(20s);
    settle(200);
    EXPECT_EQ(storedBalance(), 1000.0);
    EXPECT_TRUE(storedHistory().empty());
}

TEST_F(ColorTest, AStakeSpentElsewhereDuringTheCountdownIsRefusedWhenItEnds) {
    // A balance of 100 exactly covers the default stake.
    open(Value(100.0));
    fw::ScriptedRandom none;  // nothing may be drawn
    click(button("colorTileRed"));
    click(start());
    time->advance(5s);
    // The outside write leaves 50, less than the stake. The check at the countdown's end must use
    // the stored value.
    writeElsewhere("users", player.userId, Map{{"walletBalance", Value(50.0)}});  // the page still shows ₹100.00
    const auto before = storedDoc("users", player.userId);
    // Cleared so contains() only sees bars shown after this point.
    barsShown.clear();
    time->advance(6s);
    ASSERT_TRUE(settleUntil([&] { return barsShown.contains("Insufficient balance"); }));
    settle(200);
    const auto after = storedDoc("users", player.userId);
    EXPECT_EQ(after.version, before.version);  // nothing written
    EXPECT_EQ(after.field("walletBalance")->asDouble(), 50.0);
    EXPECT_TRUE(storedHistory().empty());
    EXPECT_FALSE(dialog());
    // The label follows the outside write once the refusal is handled.
    EXPECT_EQ(find<QLabel>("walletBalance")->text(), "₹50.00");
    EXPECT_TRUE(start()->isEnabled());
}

TEST_F(ColorTest, ARoundWhosePageClosesAfterTheStakeIsStillDrawnAndBooked) {
    player = createPlayer();
    setStored("walletBalance", Value(1000.0));
    show(new fw::Page);
    struct Case {
        const char* name;
        bool escape;      // else the back arrow's pop
        bool inThePause;  // else while the stake is being taken
    };
    // The first two cases close the page after the stake is stored. The third closes it right
    // after the countdown ends, while the stake write may still be on its way.
    const Case cases[] = {
        {"back in the pause", false, true}, {"Escape in the pause", true, true}, {"back while the stake is taken", false, false}};
    double balance = 1000.0;
    std::size_t entries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page = show(new ColorPredictionGameScreen);
        ASSERT_TRUE(settleUntil([&] { return !page->findChild<QWidget*>("loadingView")->isVisible(); }));
        fw::ScriptedRandom script;
        script.ints({kRed});
        click(page->findChild<QPushButton*>("colorTileRed"));
        click(page->findChild<QPushButton*>("startButton"));
        time->advance(11s);
        if (c.inThePause) {  // the stake is taken; the draw waits on the clock, which stands still here
            // waitUntil runs the event loop without advancing virtual time, so the draw's pause
            // does not elapse before the page closes.
            ASSERT_TRUE(waitUntil([&] { return storedBalance() == balance - 100; }, 10000));
        }
        if (c.escape)
            QTest::keyClick(window.get(), Qt::Key_Escape);
        else
            navigator->pop();
        ASSERT_TRUE(settleUntil([&] { return storedHistory().size() == entries + 1; }));
        settle(200);
        // Every case wins, so each nets +100. totalWins equals the number of entries so far.
        balance += 100;  // -100, then twice it back
        ++entries;
        EXPECT_EQ(storedBalance(), balance);
        EXPECT_EQ(script.intsLeft(), 0);
        const app::GameHistory entry = storedHistory().back();
        EXPECT_EQ(entry.gameType, "Color Prediction");
        EXPECT_TRUE(entry.isWin);
        EXPECT_EQ(entry.betAmount, 100.0);
        EXPECT_EQ(entry.resultAmount, 200.0);
        EXPECT_EQ(entry.totalWins, static_cast<std::int64_t>(entries));
        EXPECT_FALSE(dialog());
        // Advancing the clock lets the closed page finish. Sending DeferredDelete events deletes
        // the page before the next case opens one.
        time->advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ColorTest, TheEntrysRunningTotalsFollowTheStoredHistory) {
    open();
    fw::ScriptedRandom script;
    script.ints({kBlue});
    click(button("colorTileRed"));
    click(start());
    time->advance(11s);
    // The label at ₹900.00 shows the stake is taken; the draw is still waiting on the clock.
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("walletBalance")->text() == "₹900.00"; }, 10000));
    // In the pause before the draw another screen books two wins.
    cloud::Array theirs;
    std::vector<app::GameHistory> list;
    for (const char* id : {"w1", "w2"}) {
        // Each entry is built with the list so far, so w2's totals count w1.
        list.push_back(app::GameHistory::createNewEntry(id, "WinGo", true, list, 10, 20));
        theirs.push_back(Value(list.back().toJson()));
    }
    // Replaces the stored history, which was empty, with the two wins. The round's entry is then
    // appended with 2 wins and 1 loss: 2/3 = 66.7%.
    writeElsewhere("users", player.userId, Map{{"gameHistory", Value(theirs)}});
    ASSERT_TRUE(settleUntil([&] { return dialog() != nullptr; }));
    const auto history = storedHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[2].gameType, "Color Prediction");
    EXPECT_EQ(history[2].totalWins, 2);
    EXPECT_EQ(history[2].totalLosses, 1);
    EXPECT_TRUE(settleUntil([&] { return texts("historyWinRate").value(0) == "Win Rate: 66.7%"; }))
        << texts("historyWinRate").value(0).toStdString();
}

TEST_F(ColorTest, ASecondCountdownAfterPlayAgainWantsANewPick) {
    open();
    fw::ScriptedRandom script;
    script.ints({kBlue});
    click(button("colorTileRed"));
    click(start());
    // Counting from the second click, the second countdown's eleventh tick falls at secondStarted
    // + 11 s.
    time->advance(11s);  // the round is now being drawn
    click(start());      // a second countdown with the pick still set
    const auto secondStarted = time->now();
    EXPECT_FALSE(start()->isEnabled());
    // The result waits for the store (real time) and a short pause (virtual time). The clock
    // moves on in small steps with room for the store between them, so a slow machine does
    // not run the second countdown out while it waits.
    bool shown = false;
    // Up to 600 steps of 50 ms real time. Virtual time moves in 16 ms frames only while less than
    // 9 s of the second countdown has passed.
    for (int step = 0; step < 600 && !shown; ++step) {
        shown = waitUntil([&] { return dialog() != nullptr; }, 50);
        if (!shown && time->now() < secondStarted + 9s) time->advance(16ms);
    }
    ASSERT_TRUE(shown);
    playAgain();
    clearBars();
    ASSERT_LT(time->now(), secondStarted + 11s);
    // Lands exactly on the eleventh tick. PLAY AGAIN has cleared the pick, so the round is refused
    // for want of a colour.
    time->advance(secondStarted + 11s - time->now());  // to the second countdown's end, not past it
    settle();
    EXPECT_EQ(messageBarText(), "Please select a color first!");
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_EQ(storedBalance(), 900.0);  // only the first round took a stake
}

TEST_F(ColorTest, WithoutASignedInPlayerThePageCloses) {
    show(new fw::Page);
    auto* game = show(new ColorPredictionGameScreen);
    settle();
    // The game page removes itself, leaving only the plain page.
    EXPECT_NE(navigator->top(), game);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(ColorTest, AMissingDocumentKeepsTheLoadingView) {
    player = createPlayer();
    // Removed through the app's client before the page opens, so the page finds no document.
    runTask(clients::Database::instance().collection("users").doc(player.userId).remove());
    show(new ColorPredictionGameScreen);
    settle(300);
    EXPECT_TRUE(find<QWidget>("loadingView")->isVisible());
    EXPECT_EQ(find<QLabel>("loadingText")->text(), "LOADING GAME...");
    EXPECT_EQ(messageBarText(), "");
}

TEST_F(ColorTest, AStakeThatCannotBeTakenStartsNoRound) {
    enum class Fault { BalanceMadeText, DocumentGone };
    show(new fw::Page);
    for (const Fault fault : {Fault::BalanceMadeText, Fault::DocumentGone}) {
        SCOPED_TRACE(fault == Fault::BalanceMadeText ? "text balance" : "document gone");
        // Each fault gets its own player. signOut at the end of a case lets the next createPlayer
        // sign the next one in.
        player = createPlayer(fault == Fault::BalanceMadeText ? "text@example.com" : "gone@example.com");
        setStored("walletBalance", Value(1000.0));
        page = show(new ColorPredictionGameScreen);
        ASSERT_TRUE(settleUntil([&] { return !find<QWidget>("loadingView")->isVisible(); }));
        const auto ref = clients::Database::instance().collection("users").doc(player.userId);
        if (fault == Fault::BalanceMadeText)
            setStored("walletBalance", Value("lots"));  // unreadable from now on
        else
            runTask(ref.remove());
        const auto before = storedDoc("users", player.userId);
        fw::ScriptedRandom none;  // nothing may be drawn
        barsShown.clear();
        click(button("colorTileRed"));
        click(start());
        time->advance(11s);
        ASSERT_TRUE(settleUntil([&] { return barsShown.contains("Error updating balance"); }));
        // Waiting past the draw's pause shows that no round follows the error.
        time->advance(2s);  // past the pause before a draw
        settle(200);
        // Exactly one bar, the error, was shown after barsShown was cleared.
        EXPECT_EQ(barsShown, QStringList{"Error updating balance"});
        EXPECT_FALSE(dialog());
        EXPECT_TRUE(start()->isEnabled());
        const auto after = storedDoc("users", player.userId);
        // Neither existence nor version changed, so nothing was written, not even a recreated
        // document.
        EXPECT_EQ(after.exists, before.exists);
        EXPECT_EQ(after.version, before.version);  // nothing written
        navigator->pop();
        time->advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        signOut();
    }
}

TEST_F(ColorTest, AnUnreadableDocumentEndsTheLoadingWithAMessage) {
    player = createPlayer();
    // A number where the username should be makes the document unreadable to the page.
    setStored("username", Value(7));
    show(new ColorPredictionGameScreen);
    ASSERT_TRUE(settleUntil([&] { return !find<QWidget>("loadingView")->isVisible(); }));
    EXPECT_EQ(messageBarText(), "Error fetching user data");
    EXPECT_EQ(find<QLabel>("walletBalance")->text(), "₹0.00");
}

TEST_F(ColorTest, ConfettiPiecesAreLightAndPlacedByTheirCentres) {
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    fw::ScriptedRandom script;
    for (int i = 0; i < 100; ++i) {
        // x, y, size u = 0.999 (s about 8); alpha 254, channels 254, 150, 150; coin 0: a strip 8 x 24.
        script.reals({0.5, 0.5, 0.999}).ints({54, 104, 0, 0, 0});
    }
    QPainter p(&image);
    // The painter draws from fw::Random::instance(), which the script feeds while it lives. Every
    // piece is placed at 0.5 of 200 x 100, so all of them cover the centre (100, 50).
    app::ColorPredictionConfettiPainter().paint(p, image.size(), fw::Random::instance());
    p.end();
    EXPECT_EQ(script.intsLeft(), 0);
    EXPECT_EQ(script.realsLeft(), 0);
    // The strip is 24 tall and centred at y = 50, so its top edge is at 38. y = 40 is inside it, y
    // = 36 is above it, and x + 6 lies beyond its 4 px half-width.
    const QColor inside = image.pixelColor(100, 50 - 10);  // within the strip's upper part
    EXPECT_GT(inside.alpha(), 200);
    EXPECT_EQ(inside.red(), 254);
    EXPECT_EQ(image.pixelColor(100, 50 - 14).alpha(), 0);  // above its top edge at y - 12
    EXPECT_EQ(image.pixelColor(100 + 6, 50).alpha(), 0);   // beside it: 8 wide, centred
}

// Another program changes the balance and the history before a round, during its countdown
// and between its stake and its draw: every round books on what is stored, and the page
// ends each round showing the stored balance and history.
TEST_F(ColorTest, TheFiguresMatchTheStoreAlsoWithAnotherWriter) {
    open();
    fw::ScriptedRandom script;
    // Adds `credit` to the stored balance and another game's entry to the stored history.
    auto writeTheirs = [&](const char* id, bool win, double credit) {
        // Reads the stored history and balance, then writes both through a separate handle.
        // createNewEntry is given the history so the other game's totals continue from it.
        std::vector<app::GameHistory> history = storedHistory();
        history.push_back(app::GameHistory::createNewEntry(id, "WinGo", win, history, 10, win ? 20 : 0));
        cloud::Array list;
        for (const auto& h : history) list.push_back(Value(h.toJson()));
        writeElsewhere("users", player.userId, Map{{"walletBalance", Value(storedBalance() + credit)}, {"gameHistory", Value(list)}});
    };
    // The shown balance, with two decimals, must equal the stored one. The rates must be those of
    // the up to five latest entries, newest first.
    auto shownMatchesTheStore = [&] {
        EXPECT_EQ(find<QLabel>("walletBalance")->text(), "₹" + fw::Format::fixed(storedBalance(), 2));
        const auto history = storedHistory();
        QStringList rates;
        for (std::size_t k = 0; k < std::min<std::size_t>(5, history.size()); ++k)
            rates << "Win Rate: " + fw::Format::fixed(history[history.size() - 1 - k].winRate, 1) + "%";
        EXPECT_EQ(texts("historyWinRate"), rates);
    };
    auto startRound = [&](int draw) {
        script.ints({draw});
        click(button("colorTileRed"));
        click(start());
    };
    // An ASSERT inside a lambda only returns from the lambda. A timeout is still recorded as a
    // failure.
    auto untilTheDialog = [&] { ASSERT_TRUE(settleUntil([&] { return dialog() && dialog()->objectName() == "colorResultDialog"; })); };

    // Before the round.
    writeTheirs("t1", true, 500);
    playRound("colorTileRed", kRed);
    // 1000 + 500 from the other writer, then -100 + 200 for the win = 1600. The history holds
    // their win and ours, so totalWins is 2.
    EXPECT_EQ(storedBalance(), 1600.0);
    auto history = storedHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].totalWins, 2);
    playAgain();
    shownMatchesTheStore();

    // During the countdown.
    startRound(kBlue);
    // Midway through the countdown the other writer books a loss and takes 300: 1600 - 300 = 1300.
    // Our lost stake leaves 1200.
    time->advance(5s);
    writeTheirs("t2", false, -300);
    time->advance(6s);
    untilTheDialog();
    EXPECT_EQ(storedBalance(), 1200.0);
    history = storedHistory();
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[3].gameType, "Color Prediction");
    EXPECT_EQ(history[3].totalWins, 2);
    EXPECT_EQ(history[3].totalLosses, 2);
    playAgain();
    shownMatchesTheStore();

    // Between the stake and the draw, which waits on the clock.
    startRound(kRed);
    // The stake leaves 1100. The other writer's +1000 gives 2100, and the win's 200 gives 2300.
    // The wins are t1, round 1, t3 and round 3: 4.
    time->advance(11s);
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("walletBalance")->text() == "₹1100.00"; }, 10000));
    writeTheirs("t3", true, 1000);
    untilTheDialog();
    EXPECT_EQ(storedBalance(), 2300.0);
    history = storedHistory();
    ASSERT_EQ(history.size(), 6u);
    EXPECT_EQ(history[5].totalWins, 4);
    playAgain();
    shownMatchesTheStore();

    // And with nobody else writing.
    playRound("colorTileRed", kGreen);
    // A lost Green round: 2300 - 100 = 2200, and a seventh entry.
    EXPECT_EQ(storedBalance(), 2200.0);
    EXPECT_EQ(storedHistory().size(), 7u);
    playAgain();
    shownMatchesTheStore();
}

}  // namespace
