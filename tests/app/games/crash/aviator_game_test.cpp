// The crash game: its hidden rules as tables, and the page driven through its widgets
// with scripted draws in virtual time: bets, cash-outs and crashes with what they leave
// in users/<uid> and "active_games", the demo flight, the rounds that must not be lost
// (bookkeeping, a bet right after a crash, a failed bet, a closed page), the stake
// controls, the lists and the two activity panels.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <chrono>
#include <cmath>

#include "app_test.h"
#include "colors.h"
#include "games/crash/aviator_activity_panels.h"
#include "games/crash/aviator_game.h"
#include "games/crash/aviator_game_painters.h"
#include "games/crash/aviator_round.h"
#include "message_bar_host.h"
#include "scripted_random.h"

using namespace std::chrono_literals;
using app::AviatorGameScreen;
using app::UserModel;
using cloud::Array;
using cloud::Map;
using cloud::Timestamp;
using cloud::Value;
namespace aviator = app::aviator;

namespace {

// Reads the wall clock rather than the virtual time that `time->advance` moves, so stored
// timestamps built from it sit at a known distance from the real now. The panels' loads compare
// against that real now, for example when they leave out a win from two days ago.
std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Reals for `ticks` ticks of a round that climbs exactly 0.01 a tick and whose crash
// draws (one per tick from 1.20x on) all miss.
void climb(fw::ScriptedRandom& script, int ticks, double crashDraw = 0.99) {
    // Starts from the 1.00x each round begins at and tracks the multiplier the page will show, so
    // the script knows when the page starts drawing for the crash rule.
    double m = 1.0;
    for (int i = 0; i < ticks; ++i) {
        // The increment draw comes first in each tick: as the rules test shows, a real of 0.0
        // makes roundIncrement give exactly 0.01, so n ticks show 1.00 + 0.01·n.
        script.reals({0.0});
        m += 0.01;
        // From the threshold on, the page also draws once a tick for the crash rule. The default
        // of 0.99 is above the chances the rules test checks (1.24 % at 1.20x, 1.4 % at 2.00x), so
        // each such draw misses below the 10.0x ceiling.
        if (m >= aviator::kCrashThreshold) script.reals({crashDraw});
    }
}

// ---- the rules ----

TEST(AviatorRules, CrashRuleFromTheThresholdAndAlwaysAtTheCeiling) {
    // One row per multiplier: the draw to queue, if any, and whether the rule must report a crash.
    struct Case {
        double multiplier;
        std::optional<double> draw;  // none: the rule must not draw
        bool crashes;
    };
    // The pairs bracket each chance: at 1.20x a draw of 0.0123 is under 1.24 % and crashes while
    // 0.0125 is over it; at 2.00x, 0.0139 and 0.0141 sit either side of 1.4 %. At 10.0x and above
    // the rule crashes with nothing queued, so it must not draw.
    const Case cases[] = {
        {1.01, std::nullopt, false}, {1.19, std::nullopt, false},  // below 1.20x nothing is drawn
        {1.2, 0.0123, true},         {1.2, 0.0125, false},         // 1.24 % at 1.20x
        {2.0, 0.0139, true},         {2.0, 0.0141, false},         // 1.4 % at 2.00x
        {9.99, 0.99, false},         {10.0, std::nullopt, true},   // the ceiling crashes without a draw
        {12.5, std::nullopt, true},
    };
    for (const auto& c : cases) {
        // A fresh script per case keeps a draw left over from one case out of the next.
        fw::ScriptedRandom script;
        if (c.draw) script.reals({*c.draw});
        script.reals({0.5});  // a spare, to see whether the rule drew more than planned
        EXPECT_EQ(aviator::crashesThisTick(c.multiplier, script), c.crashes) << c.multiplier;
        // Exactly the spare must remain. One left means the rule took the planned draw, or none
        // when none was planned. Zero would mean an extra draw; two would mean a planned draw was
        // skipped.
        EXPECT_EQ(script.realsLeft(), 1) << "draws at " << c.multiplier;
    }
}

// The int draws are consumed in call order. 0 and 3499 give the shortest and longest crash timers,
// 1500 ms and 4999 ms, which the page tests use as the round's deadline. The round id joins the
// time and the draw with underscores and no padding.
TEST(AviatorRules, CrashTimerIncrementsAndRoundIds) {
    fw::ScriptedRandom script;
    script.ints({0, 3499, 0, 9999, 42});
    EXPECT_EQ(aviator::crashDelay(script), 1500ms);
    EXPECT_EQ(aviator::crashDelay(script), 4999ms);
    EXPECT_EQ(aviator::makeGameId(1700000000123, script), "aviator_1700000000123_0");
    EXPECT_EQ(aviator::makeGameId(5, script), "aviator_5_9999");
    EXPECT_EQ(aviator::makeGameId(5, script), "aviator_5_42");  // no leading zeros
    script.reals({0.0, 0.999999});
    // A real of 0.0 gives the smallest increment, 0.01; a draw just under 1 stays below 0.02.
    // crashFactor(2.0) = 1.4 is the same 1.4 % the rule table expects at 2.00x.
    EXPECT_DOUBLE_EQ(aviator::roundIncrement(script), 0.01);
    EXPECT_LT(aviator::roundIncrement(script), 0.02);
    EXPECT_DOUBLE_EQ(aviator::crashFactor(2.0), 1.4);
}

// Parsing and playability are separate steps. parseStake accepts any decimal number after trimming
// spaces, signs and exponents included, and lets "1e400" overflow to infinity. It rejects empty
// text, blanks, trailing letters, commas, a second point, a currency sign and a bare exponent.
// isPlayableStake then keeps only positive finite amounts, so "-4" parses but is not playable.
TEST(AviatorRules, StakeFieldReadsDecimalNumbersOnly) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12", 12.0},          {" 2.5 ", 2.5},
        {".5", 0.5},           {"7.", 7.0},
        {"1e3", 1000.0},       {"-4", -4.0},
        {"+3", 3.0},           {"1e400", inf},
        {"-Infinity", -inf},   {"0", 0.0},
        {"", std::nullopt},    {"   ", std::nullopt},
        {"abc", std::nullopt}, {"12abc", std::nullopt},
        {"1,5", std::nullopt}, {"1.2.3", std::nullopt},
        {"₹10", std::nullopt}, {"e5", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(aviator::parseStake(text), expected) << '"' << text << '"';
    // NaN never compares equal to itself, so it cannot sit in the table above and is checked by
    // isnan.
    EXPECT_TRUE(std::isnan(*aviator::parseStake("NaN")));
    const std::pair<double, bool> playable[] = {{5, true}, {0.01, true}, {0, false}, {-5, false}, {inf, false}, {std::nan(""), false}};
    for (const auto& [amount, ok] : playable) EXPECT_EQ(aviator::isPlayableStake(amount), ok) << amount;
}

// The band edges are 1.5, 2, 3 and 5, each inclusive from below: 1.4999 is still in the lowest
// band and 1.5 starts the green one. The border appears from 2.00x on.
TEST(AviatorRules, MultiplierBands) {
    using namespace fw::colors;
    struct Case {
        double m;
        QColor text;
        bool border;
        QColor chip;
    };
    const Case cases[] = {
        {1.0, white, false, black45}, {1.4999, white, false, black45}, {1.5, white, false, green},  {1.99, white, false, green},
        {2.0, amber, true, blue},     {2.99, amber, true, blue},       {3.0, orange, true, orange}, {4.99, orange, true, orange},
        {5.0, red, true, red},        {10.0, red, true, red},
    };
    for (const auto& c : cases) {
        const auto band = aviator::bandFor(c.m);
        EXPECT_EQ(band.text, c.text) << c.m;
        EXPECT_EQ(band.border, c.border) << c.m;
        EXPECT_EQ(band.chip, c.chip) << c.m;
    }
}

// Traced from the expectations: x is 0.4 of the width (512 of 1280, 256 of 640). At 1.0x, y is 8
// px above 0.3 of the height (216 of 720), and at 2.0x on a 400 px page it is 16 px above 120. At
// 50.0x the rise stops at 144 px, a fifth of 720, and the second argument is added as it stands
// (−30).
TEST(AviatorRules, PlaneAndCloudsFollowThePageSize) {
    const QSizeF page(1280, 720);
    EXPECT_EQ(aviator::planeGroupTopLeft(1.0, 0.0, page), QPointF(512, 216 - 8));
    EXPECT_EQ(aviator::planeGroupTopLeft(50.0, -30.0, page), QPointF(512, 216 - 144 - 30));  // the climb stops at a fifth
    EXPECT_EQ(aviator::planeGroupTopLeft(2.0, 0.0, QSizeF(640, 400)), QPointF(256, 120 - 16));
    EXPECT_DOUBLE_EQ(aviator::planeTilt(0.0), 0.0);
    EXPECT_DOUBLE_EQ(aviator::planeTilt(0.5), 0.1);
    EXPECT_EQ(aviator::cloudBox(0, 0.0, 1280), QRectF(-30, 50, 96, 60));
    // Cloud 3 on a 1000 px page is twice cloud 0's 96×60 box. Its position wraps: 0.5 plus 0.75
    // gives 0.25, so x is 250 − 60.
    EXPECT_EQ(aviator::cloudBox(3, 0.5, 1000), QRectF(250 - 60, 290, 192, 120));  // 0.5 + 0.75 wraps to 0.25
}

// ---- the panels' invented rows ----

TEST(AviatorPanels, InventedRowsStayWithinTheirRanges) {
    // Starting from one real row, topUpPlayers adds invented rows until there are three, keeping
    // the real row first. Each invented row takes one int draw for its name (0 is Alex, 4 is
    // Casey) and one real draw for its multiplier. A real of 0.0 gives 1.0 and one just under 1
    // stays below 4.0. The invented ids count from the row's place, here placeholder_1.
    fw::ScriptedRandom script;
    std::vector<aviator::ActivePlayer> rows{{"Ace", 1.0, "uid1"}};
    script.ints({0, 4}).reals({0.0, 0.999999});
    aviator::topUpPlayers(rows, script);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].name, "Alex");
    EXPECT_EQ(rows[1].userId, "placeholder_1");
    EXPECT_DOUBLE_EQ(rows[1].multiplier, 1.0);
    EXPECT_EQ(rows[2].name, "Casey");
    EXPECT_LT(rows[2].multiplier, 4.0);

    script.reals({0.0, 0.999999});
    // The fallback list has fixed names in a fixed order and draws only reals: Rahul gets 1.3 from
    // a draw of 0.0 and Priya stays under 3.1 from a draw near 1. Amit's multiplier is formatted
    // as the red dot rather than a number.
    const auto fallback = aviator::fallbackPlayers(script);
    ASSERT_EQ(fallback.size(), 3u);
    EXPECT_EQ(fallback[0].name, "Rahul");
    EXPECT_DOUBLE_EQ(fallback[0].multiplier, 1.3);
    EXPECT_EQ(fallback[1].name, "Priya");
    EXPECT_LT(fallback[1].multiplier, 3.1);
    EXPECT_EQ(fallback[2].name, "Amit");
    EXPECT_EQ(aviator::ActiveBetsPanel::multiplierText(fallback[2].multiplier), "🔴");

    std::vector<aviator::TopWinner> winners;
    // The same pattern for winners: ints 3 and 4 pick Meera and Arjun. The multiplier range is 5.0
    // from a draw of 0.0 up to under 8.0. Every invented winner carries the default avatar path.
    script.ints({3, 4, 0}).reals({0.0, 0.999999, 0.5});
    aviator::topUpWinners(winners, script);
    ASSERT_EQ(winners.size(), 3u);
    EXPECT_EQ(winners[0].name, "Meera");
    EXPECT_DOUBLE_EQ(winners[0].multiplier, 5.0);
    EXPECT_EQ(winners[1].name, "Arjun");
    EXPECT_LT(winners[1].multiplier, 8.0);
    EXPECT_EQ(winners[0].avatar, "assets/default_avatar.png");
}

TEST(AviatorPanels, WinnersKeepEachPlayersBestWhereTheyFirstAppeared) {
    aviator::WinnerTally tally;
    // Mirrors how the panel is meant to be fed: improves is asked first, and record is called only
    // when it says the multiplier beats that player's best.
    auto win = [&](const std::string& uid, double m) {
        if (tally.improves(uid, m)) tally.record(uid, aviator::TopWinner{QString::fromStdString(uid), m, {}, {}});
    };
    win("a", 2.5);
    win("b", 2.8);
    win("a", 3.1);  // replaces a's entry in its place
    // improves is false for a tie with the player's own best, so b's second 2.8 changes nothing.
    win("b", 2.8);  // not above b's best: skipped
    win("c", 2.8);  // ties keep their order: after b
    win("d", 1.2);  // fourth: left out
    EXPECT_FALSE(tally.improves("a", 3.1));
    // ranked orders by multiplier, keeps ties in the order players first appeared (b before c at
    // 2.8) and returns three. With four players here, d at 1.2 falls off.
    const auto ranked = tally.ranked();
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].name, "a");
    EXPECT_EQ(ranked[1].name, "b");
    EXPECT_EQ(ranked[2].name, "c");
    EXPECT_DOUBLE_EQ(ranked[0].multiplier, 3.1);
}

// ---- the page ----

class AviatorTest : public AppTest {
protected:
    // The message bar texts in the order they were shown, collected by the fixture; tests compare
    // the whole list to prove a message came once or not at all.
    QStringList& bars = barsShown;

    // A signed-in player with this stored balance.
    std::string player(double balance) {
        const std::string uid = createPlayer().userId;
        // The balance is written through the same database client the page uses, before the page
        // opens, so the page's first read sees it.
        runTask(clients::Database::instance().collection("users").doc(uid).update(Map{{"walletBalance", Value(balance)}}));
        return uid;
    }

    void openRound(const std::string& id, const std::string& uid, std::int64_t micros, double multiplier = 1.0) {
        // Shaped like another player's open round in "active_games", the collection the ACTIVE
        // BETS panel lists. The gameId is the document id prefixed with "g_" so it differs from
        // the document id.
        storeDoc("active_games", id,
                 Map{{"userId", Value(uid)},
                     {"gameType", Value("aviator")},
                     {"betAmount", Value(10.0)},
                     {"currentMultiplier", Value(multiplier)},
                     {"gameId", Value("g_" + id)},
                     {"active", Value(true)},
                     {"timestamp", Value(Timestamp{micros})}});
    }
    // The multiplier is taken as a Value so a test can store a form the winners load must refuse,
    // such as an integer; isWin false makes a loss that the panel must skip.
    void win(const std::string& id, const std::string& uid, Value multiplier, std::int64_t micros, bool isWin = true) {
        storeDoc("game_history", id,
                 Map{{"gameType", Value("aviator")},
                     {"isWin", Value(isWin)},
                     {"timestamp", Value(Timestamp{micros})},
                     {"multiplier", multiplier},
                     {"userId", Value(uid)}});
    }

    // Three other players with open rounds and wins today: neither panel then needs an
    // invented row, so the only draws are the round's own and a script can plan them.
    void busyLobby() {
        // One minute before the real now, so the entries count as current and as today's. The i
        // microseconds between players fix their newest-first order.
        const std::int64_t t = nowMicros() - 60'000'000;
        for (int i = 0; i < 3; ++i) {
            const std::string uid = "pilot" + std::to_string(i) + "xyz";
            storeDoc("users", uid, Map{{"username", Value("Pilot")}, {"displayName", Value("Pilot " + std::to_string(i))}});
            openRound("lobby" + std::to_string(i), uid, t + i);
            win("lobbywin" + std::to_string(i), uid, Value(2.0 + i), t + i);
        }
    }

    AviatorGameScreen* open() {
        auto* page = show(new AviatorGameScreen);
        // The loading text hides once the player's record has been read; tests that act before
        // that would find the bet controls hidden.
        EXPECT_TRUE(waitUntil([&] { return !find<QLabel>("loadingText")->isVisible(); }));
        return page;
    }

    QString label(const char* name) { return find<QLabel>(name)->text(); }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }
    QPushButton* placeBet() { return button("placeBetButton"); }
    QPushButton* cashOut() { return button("cashOutButton"); }
    // Moves only the virtual clock. Each tick of a flying round takes one increment draw, plus one
    // crash draw from the threshold on, so a test queues its script before calling this.
    void ticks(int n) { time->advance(aviator::kTickInterval * n); }

    // Places the stake now in force and waits (in real time only: the round's clock stands
    // still meanwhile) until its bookkeeping is done and its tick has started.
    void bet() {
        click(placeBet());
        // Cash-out becomes enabled only once the bet's bookkeeping has finished and the round
        // flies. The 15 s limit is real time, and the failure message lists the bars so a refused
        // bet shows why.
        ASSERT_TRUE(waitUntil([&] { return cashOut()->isEnabled(); }, 15000)) << bars.join(" | ").toStdString();
    }

    // Reads the users document from the store on each call, never from the page, so it sees what
    // was actually booked.
    UserModel stored(const std::string& uid) { return UserModel::fromJson(storedDoc("users", uid).data, uid); }
    bool waitStored(const std::string& uid, const std::function<bool(const UserModel&)>& done) {
        return waitUntil([&] { return done(stored(uid)); }, 15000);
    }
    std::vector<cloud::DocumentSnapshot> activeGamesOf(const std::string& uid) {
        const auto q = clients::Database::instance().collection("active_games").whereEqualTo("userId", Value(uid));
        return runTask(q.get()).docs;
    }
    // True only when the player has exactly `rounds` documents and none is still active. This
    // catches both an unclosed round and a stray extra document, for example if a refused bet had
    // written one.
    bool waitClosed(const std::string& uid, std::size_t rounds) {
        return waitUntil(
            [&] {
                const auto docs = activeGamesOf(uid);
                return docs.size() == rounds &&
                       std::all_of(docs.begin(), docs.end(), [](const auto& d) { return !d.field("active")->asBool(); });
            },
            15000);
    }

    // A panel's name, which it shows isolated from the text around it.
    static QString shownName(const QLabel* label) {
        const QString text = label->text();
        // The page wraps each name in U+2068 and U+2069, the Unicode first-strong-isolate and
        // pop-directional-isolate marks, so a name in another script cannot reorder the text
        // around it. The check fails if either mark is missing.
        EXPECT_TRUE(text.startsWith(QChar(0x2068)) && text.endsWith(QChar(0x2069))) << text.toStdString();
        return text.mid(1, text.size() - 2);
    }
    // The rows of ACTIVE BETS above "You": name and value.
    std::vector<std::pair<QString, QString>> activeRows() {
        std::vector<std::pair<QString, QString>> rows;
        // Rows come in child order, which the tests read as top to bottom.
        for (QWidget* row : find<QWidget>("activeBets")->findChildren<QWidget*>("activeBetRow"))
            rows.emplace_back(shownName(row->findChild<QLabel*>("activeBetName")), row->findChild<QLabel*>("activeBetValue")->text());
        return rows;
    }
    // The "You" row sits apart from the other rows and shows the red dot until the player cashes
    // out.
    QString you() { return find<QWidget>("activeBetYou")->findChild<QLabel*>("activeBetValue")->text(); }
    std::vector<std::pair<QString, QString>> winnerCards() {
        std::vector<std::pair<QString, QString>> cards;
        for (QWidget* card : find<QWidget>("todaysWinners")->findChildren<QWidget*>("winnerCard"))
            cards.emplace_back(shownName(card->findChild<QLabel*>("winnerName")), card->findChild<QLabel*>("winnerMultiplier")->text());
        return cards;
    }
    QStringList texts(const char* parent, const char* child) {
        QStringList out;
        for (QLabel* l : find<QWidget>(parent)->findChildren<QLabel*>(child)) out << l->text();
        return out;
    }
};

TEST_F(AviatorTest, CashOutAtOnePointFiveBooksTheRoundAndPaysStakeTimesMultiplier) {
    fw::ScriptedRandom script;
    // 42 becomes the round id's suffix, and 3499 picks the longest crash timer, 4999 ms, so the 50
    // ticks below finish well before it. climb(50) covers every increment and crash draw up to
    // 1.50x.
    script.ints({42, 3499});
    climb(script, 50);
    busyLobby();
    const std::string uid = player(100.0);
    open();
    EXPECT_EQ(label("balanceLabel"), "₹100");
    // The 10 chip overrides the default stake of 5.
    click(button("stakeChip10"));
    bet();

    EXPECT_EQ(bars.last(), "Bet placed: ₹10");
    // The stake leaves the stored balance when the bet is booked: 100 − 10 = 90. The open round is
    // stored at 1.0 with the round's own id.
    EXPECT_DOUBLE_EQ(stored(uid).walletBalance, 90.0);
    EXPECT_EQ(label("balanceLabel"), "₹90");
    auto games = activeGamesOf(uid);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_TRUE(games[0].field("active")->asBool());
    EXPECT_EQ(games[0].field("currentMultiplier")->asNumber(), 1.0);
    EXPECT_EQ(games[0].field("betAmount")->asDouble(), 10.0);
    EXPECT_TRUE(games[0].field("timestamp")->isTimestamp());
    const std::string gameId = games[0].field("gameId")->asText();
    EXPECT_TRUE(QString::fromStdString(gameId).contains(QRegularExpression("^aviator_\\d+_42$"))) << gameId;
    EXPECT_EQ(you(), "🔴");

    // 50 ticks of 0.01 take the round from 1.00x to 1.50x, and the badge's CURRENT is the stake
    // times that, 10 × 1.5 = 15.
    ticks(50);
    EXPECT_EQ(label("multiplierLabel"), "1.50×");
    EXPECT_EQ(label("betBadge"), "BET: ₹10 • CURRENT: ₹15");
    click(cashOut());
    // After a cash-out both buttons stay disabled until the demo returns; after a crash the bet
    // button comes back at once (see the crash test).
    EXPECT_FALSE(cashOut()->isEnabled());  // both disabled until the demo returns
    EXPECT_FALSE(placeBet()->isEnabled());
    EXPECT_FALSE(find<QLabel>("betBadge")->isVisible());
    EXPECT_EQ(you(), "1.5×");
    // The second press must not pay again: the single history entry and the final two bars below
    // confirm it.
    click(cashOut());  // a second press does nothing

    ASSERT_TRUE(waitStored(uid, [](const UserModel& u) { return !u.gameHistory.empty(); }));
    const UserModel u = stored(uid);
    // 90 + 10 × 1.5 = 105. totalWinAmount counts the whole payout of 15, not the profit of 5.
    EXPECT_DOUBLE_EQ(u.walletBalance, 105.0);
    EXPECT_NEAR(u.totalWinAmount, 15.0, 1e-9);
    EXPECT_DOUBLE_EQ(u.totalLossAmount, 0.0);
    // Each round leaves two flight records: the opening one at 1.0, not applied, and the closing
    // one at the cash-out multiplier, applied and carrying the round's id.
    ASSERT_EQ(u.multiplierHistory.size(), 2u);
    EXPECT_EQ(u.multiplierHistory[0].multiplierValue, 1.0);
    EXPECT_FALSE(u.multiplierHistory[0].applied);
    EXPECT_NEAR(u.multiplierHistory[1].multiplierValue, 1.5, 1e-9);
    EXPECT_TRUE(u.multiplierHistory[1].applied);
    EXPECT_EQ(u.multiplierHistory[1].gameId, gameId);
    ASSERT_EQ(u.gameHistory.size(), 1u);
    const auto& entry = u.gameHistory[0];
    EXPECT_EQ(entry.gameId, gameId);
    EXPECT_EQ(entry.gameType, "aviator");
    EXPECT_TRUE(entry.isWin);
    EXPECT_DOUBLE_EQ(entry.betAmount, 10.0);
    EXPECT_NEAR(entry.resultAmount, 15.0, 1e-9);
    EXPECT_NEAR(*entry.multiplier, 1.5, 1e-9);
    EXPECT_EQ(entry.totalWins, 1);
    EXPECT_DOUBLE_EQ(entry.winRate, 100.0);
    ASSERT_TRUE(waitClosed(uid, 1));
    // The stored round is closed with the multiplier it ended at, not the 1.0 it opened with.
    EXPECT_NEAR(activeGamesOf(uid)[0].field("currentMultiplier")->asDouble(), 1.5, 1e-9);
    ASSERT_TRUE(waitUntil([&] { return label("balanceLabel") == "₹105"; }));

    // 2000 ms after the cash-out the page is back in the demo: bet open again, cash-out closed,
    // the red dot back on "You".
    time->advance(2000ms);  // back to the demo
    EXPECT_EQ(you(), "🔴");
    EXPECT_TRUE(placeBet()->isEnabled());
    EXPECT_FALSE(cashOut()->isEnabled());
    time->advance(5000ms);
    // Another 5000 ms lets any late message appear; exactly the bet and the win were shown, and no
    // second booking happened.
    EXPECT_EQ(bars, QStringList({"Bet placed: ₹10", "You won ₹15.00!"}));
    EXPECT_EQ(stored(uid).gameHistory.size(), 1u);
}

TEST_F(AviatorTest, ACrashLosesTheStakeAndSaysSoOnce) {
    fw::ScriptedRandom script;
    script.ints({7, 3499});
    climb(script, 30);
    // Tick 31 first takes its increment (1.30 to 1.31x) and then a crash draw of 0.0, which hits
    // whatever the chance.
    script.reals({0.0, 0.0});  // tick 31: the crash draw hits
    busyLobby();
    const std::string uid = player(100.0);
    open();
    click(button("stakeChip10"));
    bet();
    ticks(31);
    EXPECT_EQ(label("multiplierLabel"), "1.31×");
    EXPECT_FALSE(cashOut()->isEnabled());
    // A crash re-enables the bet button at once, unlike a cash-out.
    EXPECT_TRUE(placeBet()->isEnabled());  // a new bet may follow at once
    EXPECT_FALSE(find<QLabel>("betBadge")->isVisible());
    click(cashOut());  // after the crash: nothing

    ASSERT_TRUE(waitStored(uid, [](const UserModel& u) { return !u.gameHistory.empty(); }));
    const UserModel u = stored(uid);
    // A loss leaves the balance where the bet left it, 90. The loss total counts the stake, and
    // the result amount is 0.
    EXPECT_DOUBLE_EQ(u.walletBalance, 90.0);
    EXPECT_DOUBLE_EQ(u.totalLossAmount, 10.0);
    EXPECT_DOUBLE_EQ(u.totalWinAmount, 0.0);
    ASSERT_EQ(u.multiplierHistory.size(), 2u);
    EXPECT_NEAR(u.multiplierHistory[1].multiplierValue, 1.31, 1e-9);
    ASSERT_EQ(u.gameHistory.size(), 1u);
    EXPECT_FALSE(u.gameHistory[0].isWin);
    EXPECT_EQ(u.gameHistory[0].resultAmount, 0.0);
    EXPECT_NEAR(*u.gameHistory[0].multiplier, 1.31, 1e-9);
    EXPECT_EQ(u.gameHistory[0].totalLosses, 1);
    ASSERT_TRUE(waitClosed(uid, 1));
    EXPECT_NEAR(activeGamesOf(uid)[0].field("currentMultiplier")->asDouble(), 1.31, 1e-9);

    // The 8000 ms give any delayed or repeated message time to show; only two bars came, the bet
    // and one loss message.
    time->advance(8000ms);
    EXPECT_EQ(bars.count("Better luck next time!"), 1);
    EXPECT_EQ(bars.size(), 2);
    EXPECT_EQ(label("balanceLabel"), "₹90");
}

TEST_F(AviatorTest, AStakeEqualToTheBalanceIsTakenOneAboveItIsNot) {
    fw::ScriptedRandom script;
    script.ints({1, 3499});
    climb(script, 1);
    busyLobby();
    const std::string uid = player(100.0);
    open();
    // 100.5 is above the shown balance of 100, so the page refuses it before writing anything: no
    // flight record and no open round.
    type(find<QLineEdit>("stakeField"), "100.5");
    click(placeBet());
    EXPECT_EQ(bars.last(), "Insufficient balance to place this bet!");
    EXPECT_TRUE(placeBet()->isEnabled());
    EXPECT_TRUE(stored(uid).multiplierHistory.empty());
    EXPECT_TRUE(activeGamesOf(uid).empty());

    // A stake equal to the balance is allowed. One tick at 1.01x then pays 100 × 1.01 = 101 onto a
    // balance of 0.
    type(find<QLineEdit>("stakeField"), "100");
    bet();
    ticks(1);
    click(cashOut());
    ASSERT_TRUE(waitStored(uid, [](const UserModel& u) { return !u.gameHistory.empty(); }));
    EXPECT_NEAR(stored(uid).walletBalance, 101.0, 1e-9);  // 100 staked, 100 x 1.01 back
    ASSERT_TRUE(waitClosed(uid, 1));
    time->advance(5000ms);
    EXPECT_TRUE(bars.contains("Bet placed: ₹100"));
}

TEST_F(AviatorTest, CrashRuleStartsAtOnePointTwo) {
    fw::ScriptedRandom script;
    script.ints({3, 3499});
    // Thirty 0.0 reals: each increment is 0.01, and any crash draw would hit, so the first tick
    // that draws for the crash ends the round.
    for (int i = 0; i < 30; ++i) script.reals({0.0});  // every crash draw would hit
    busyLobby();
    const std::string uid = player(50.0);
    open();
    // No chip is clicked, so the default stake of 5 is placed.
    bet();
    ticks(19);
    EXPECT_EQ(label("multiplierLabel"), "1.19×");
    EXPECT_TRUE(cashOut()->isEnabled());
    // 19 ticks used 19 reals, so none went to the crash rule below 1.20x.
    EXPECT_EQ(script.realsLeft(), 11);  // one draw a tick so far: the increments only
    ticks(1);
    EXPECT_EQ(label("multiplierLabel"), "1.20×");
    // Tick 20 reaches 1.20x and its crash draw hits. The booked multiplier is checked as at least
    // 1.2 and under 1.21.
    EXPECT_FALSE(cashOut()->isEnabled());
    ASSERT_TRUE(waitStored(uid, [](const UserModel& u) { return !u.gameHistory.empty(); }));
    EXPECT_GE(*stored(uid).gameHistory[0].multiplier, 1.2);
    EXPECT_LT(*stored(uid).gameHistory[0].multiplier, 1.21);
    ASSERT_TRUE(waitClosed(uid, 1));
}

TEST_F(AviatorTest, TheCrashTimerEndsARoundBetweenOnePointFiveAndFiveSeconds) {
    struct Case {
        int draw;
        std::chrono::milliseconds due;
    };
    // One page serves both cases, so the second round also tests that a new round after a timer
    // crash gets its own timer.
    busyLobby();
    const std::string uid = player(100.0);
    open();
    std::size_t rounds = 0;
    for (const Case c : {Case{0, 1500ms}, Case{3499, 4999ms}}) {
        fw::ScriptedRandom script;
        // 5 is the round id's suffix; the second int picks the timer, 0 for 1500 ms and 3499 for
        // 4999 ms.
        script.ints({5, c.draw});
        // Queues the increment and crash draws for every whole tick that falls before the
        // deadline.
        climb(script, static_cast<int>((c.due - 1ms) / aviator::kTickInterval));
        // Two spare reals stand for a tick's increment and crash draws. They must still be there
        // when the timer ends the round.
        script.reals({0.5, 0.5});  // what a tick due at the crash time would draw
        bet();
        time->advance(c.due - 1ms);
        EXPECT_TRUE(cashOut()->isEnabled()) << c.draw;
        EXPECT_EQ(script.realsLeft(), 2) << c.draw;
        time->advance(1ms);
        EXPECT_FALSE(cashOut()->isEnabled()) << c.draw;
        // At the deadline the timer ends the round before a tick due at the same moment can draw:
        // both spares remain.
        EXPECT_EQ(script.realsLeft(), 2) << "the timer ends the round before a tick due with it";
        ++rounds;
        ASSERT_TRUE(waitStored(uid, [&](const UserModel& u) { return u.gameHistory.size() == rounds; }));
        ASSERT_TRUE(waitClosed(uid, rounds));
        // A timer crash is booked as a loss, like a drawn crash.
        EXPECT_FALSE(stored(uid).gameHistory.back().isWin);
        time->advance(3000ms);  // back to the demo
    }
}

TEST_F(AviatorTest, TheDemoClimbsToFiveAndStartsAgainWithoutAMessage) {
    // With nobody signed in only the demo runs, so no draws are needed and nothing is stored.
    open();  // nobody signed in: the demo alone
    EXPECT_TRUE(placeBet()->isEnabled());
    EXPECT_FALSE(cashOut()->isEnabled());
    // The demo climbs 0.005 a tick, so its 800th tick shows 5.00x. The 20 ms already spent showing
    // the page come off the 40 s.
    time->advance(40000ms - 20ms);  // the 800th tick of 0.005 (showing the page took 20 ms)
    EXPECT_EQ(label("multiplierLabel"), "5.00×");
    EXPECT_EQ(find<QLabel>("multiplierLabel")->palette().color(QPalette::WindowText), fw::colors::orange);
    // Once past 5.00x the demo falls back to 1.00x and pauses there; the label's colour goes back
    // to white.
    time->advance(50ms);  // past 5.00x: the demo pauses at 1.00x
    EXPECT_EQ(label("multiplierLabel"), "1.00×");
    EXPECT_EQ(find<QLabel>("multiplierLabel")->palette().color(QPalette::WindowText), fw::colors::white);
    EXPECT_TRUE(placeBet()->isEnabled());
    EXPECT_FALSE(cashOut()->isEnabled());
    time->advance(500ms);
    EXPECT_EQ(label("multiplierLabel"), "1.00×");
    // The demo starts climbing again between 500 ms and 600 ms after the reset. It never shows a
    // message or the bet badge.
    time->advance(100ms);
    EXPECT_EQ(label("multiplierLabel"), "1.01×");
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_FALSE(find<QLabel>("betBadge")->isVisible());
}

TEST_F(AviatorTest, TheLoadingViewShowsUntilThePlayerIsReadWhileTheDemoFlies) {
    player(40.0);
    // Pushed without waiting for the loading text to go, so the test can watch the loading view
    // itself.
    navigator->push(new AviatorGameScreen, fw::Transition::none());
    auto* loading = find<QLabel>("loadingText");
    EXPECT_EQ(loading->text(), "Preparing for takeoff...");
    EXPECT_TRUE(loading->isVisible());
    EXPECT_FALSE(placeBet()->isVisible());
    // The virtual second does not let the store answer, so the page still loads while the demo
    // runs behind it.
    time->advance(1000ms);  // the store has not answered yet: still loading, the demo climbing behind
    EXPECT_TRUE(loading->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !loading->isVisible(); }));
    EXPECT_TRUE(placeBet()->isVisible());
    EXPECT_EQ(label("balanceLabel"), "₹40");
    // 1.00 + 20 × 0.005: the demo ticked through the loading second.
    EXPECT_EQ(label("multiplierLabel"), "1.10×");  // 20 ticks of 0.005
}

TEST_F(AviatorTest, WithoutASignedInUserThereIsNoBalanceAndNoRecords) {
    open();
    // Without a user the balance reads 0, the score box, win-rate badge and both lists are hidden,
    // and the default stake of 5 is above that balance and refused.
    EXPECT_EQ(label("balanceLabel"), "₹0");
    EXPECT_FALSE(find<QWidget>("scoreBox")->isVisible());
    EXPECT_FALSE(find<QLabel>("winRateBadge")->isVisible());
    EXPECT_FALSE(find<QWidget>("recentMultipliers")->isVisible());
    EXPECT_FALSE(find<QWidget>("recentGames")->isVisible());
    click(placeBet());  // the stake of 5
    EXPECT_EQ(bars.last(), "Insufficient balance to place this bet!");
    EXPECT_TRUE(placeBet()->isEnabled());
}

// ---- rounds that must not be lost ----

TEST_F(AviatorTest, NoRoundMovesOrEndsBeforeItsBookkeepingIsDone) {
    // Nothing is queued up front. Each round adds its draws just before its bet, so a draw taken
    // by the demo or an early tick would show as a script mismatch.
    fw::ScriptedRandom script;
    busyLobby();
    const std::string uid = player(100.0);
    open();
    // The bet is placed while the demo climbs, away from 1.00x, so the test can see the round
    // reset to 1.00x.
    time->advance(2000ms);  // the demo is climbing
    ASSERT_NE(label("multiplierLabel"), "1.00×");

    // First bet during the demo's climb, second one in the demo's pause after a round,
    // with its restart pending. Each time the page's clock runs on before the store has
    // answered: neither the demo's tick nor its restart may move the round.
    for (int round = 1; round <= 2; ++round) {
        // The longest timer, 4999 ms, lies within the 6000 ms run below; a timer started before
        // the bookkeeping was done would crash the round.
        script.ints({round, 3499});
        climb(script, 10);
        click(placeBet());
        // The virtual clock runs while the store has not answered. The round must stay at 1.00x
        // with both buttons disabled and the busy indicator showing, and the cash-out press below
        // must do nothing.
        time->advance(6000ms);
        EXPECT_EQ(label("multiplierLabel"), "1.00×") << round;
        EXPECT_FALSE(cashOut()->isEnabled()) << round;
        EXPECT_FALSE(placeBet()->isEnabled()) << round;
        EXPECT_TRUE(find<QWidget>("betBusyIndicator")->isVisible()) << round;
        click(cashOut());

        // Once the bookkeeping is done the round starts from 1.00x; 10 ticks then give 1.10x.
        ASSERT_TRUE(waitUntil([&] { return cashOut()->isEnabled(); }));
        EXPECT_FALSE(find<QWidget>("betBusyIndicator")->isVisible());
        EXPECT_EQ(label("multiplierLabel"), "1.00×");
        ticks(10);
        EXPECT_EQ(label("multiplierLabel"), "1.10×");
        click(cashOut());
        ASSERT_TRUE(waitClosed(uid, static_cast<std::size_t>(round)));
        ASSERT_TRUE(waitStored(uid, [&](const UserModel& u) { return u.gameHistory.size() == static_cast<std::size_t>(round); }));
        EXPECT_NEAR(*stored(uid).gameHistory.back().multiplier, 1.1, 1e-9);
        // In the second loop the bet lands during the demo's pause, 400 ms before its restart,
        // which must not restart anything over the new round.
        time->advance(2100ms);  // the demo's pause: its restart is due in 400 ms
    }
}

TEST_F(AviatorTest, ABetJustAfterACrashLeadsToARoundThatEnds) {
    fw::ScriptedRandom script;
    script.ints({1, 3499});
    // Twenty increments and the crash draw at 1.20x, all 0.0, so the first round crashes at tick
    // 20.
    for (int i = 0; i < 21; ++i) script.reals({0.0});  // crashes at 1.20x
    busyLobby();
    const std::string uid = player(100.0);
    open();
    bet();
    ticks(20);
    ASSERT_FALSE(cashOut()->isEnabled());
    // The new bet is placed one second after the crash, before the demo's return 2 s after the
    // crash would fire.
    time->advance(1000ms);  // within the 2 s before the demo would return

    script.ints({2, 3499});
    climb(script, 50);
    bet();
    // 1500 ms on, the return to the demo would have fired. The new round must still fly, at 1.30x,
    // so that return was dropped.
    time->advance(1500ms);  // past the dropped return to the demo
    EXPECT_TRUE(cashOut()->isEnabled());
    EXPECT_EQ(label("multiplierLabel"), "1.30×");
    click(cashOut());
    ASSERT_TRUE(waitStored(uid, [](const UserModel& u) { return u.gameHistory.size() == 2; }));
    ASSERT_TRUE(waitClosed(uid, 2));
    const UserModel u = stored(uid);
    EXPECT_EQ(u.multiplierHistory.size(), 4u);
    // The two bookings may land in either order when the store is busy; one is the cash-out.
    EXPECT_EQ(std::count_if(u.gameHistory.begin(), u.gameHistory.end(), [](const auto& h) { return h.isWin; }), 1);
    // Two default stakes of 5 leave 90; the second round pays back 5 × 1.3, giving 96.5. Each
    // round left two flight records, four in all.
    EXPECT_NEAR(u.walletBalance, 90.0 + 5.0 * 1.3, 1e-9);  // two stakes of 5, the second back at 1.30x
}

TEST_F(AviatorTest, AStakeTheStoredBalanceNoLongerCoversIsRefusedAndWritesNothing) {
    fw::ScriptedRandom script;
    // Only one int is queued: the refused bet never reaches its crash timer.
    script.ints({9});  // the round id only
    busyLobby();
    const std::string uid = player(100.0);
    open();
    type(find<QLineEdit>("stakeField"), "10");
    // The stored balance drops to 5 while the page still shows 100, so only a check against the
    // store can refuse the stake of 10.
    writeElsewhere("users", uid, Map{{"walletBalance", Value(5.0)}});  // spent elsewhere; the page still shows 100
    const auto before = storedDoc("users", uid);
    click(placeBet());
    ASSERT_TRUE(waitUntil([&] { return bars.contains("Insufficient balance to place this bet!"); }, 15000));
    settle(200);
    const auto after = storedDoc("users", uid);
    // An unchanged document version shows the refused bet wrote nothing at all, not even a write
    // that left the same values.
    EXPECT_EQ(after.version, before.version);
    EXPECT_EQ(after.field("walletBalance")->asDouble(), 5.0);
    EXPECT_TRUE(stored(uid).multiplierHistory.empty());
    EXPECT_TRUE(activeGamesOf(uid).empty());
    EXPECT_FALSE(bars.contains("Bet placed: ₹10"));
    EXPECT_TRUE(placeBet()->isEnabled());
    EXPECT_FALSE(cashOut()->isEnabled());
    // After the refusal the page takes the stored balance, 5, in place of the 100 it showed.
    EXPECT_EQ(label("balanceLabel"), "₹5");  // the page now shows what is stored
}

// A stake whose best cash-out could not be paid as a finite balance is never taken:
// otherwise the round would fly on a stake that no result can give back.
TEST_F(AviatorTest, AStakeWhoseCashOutCouldNotBePaidIsRefusedAndWritesNothing) {
    fw::ScriptedRandom script;
    script.ints({9});
    busyLobby();
    // Balance and stake of 1e308 pass the balance check. Any payout above 1x, even 1e308 × 2,
    // exceeds the largest finite double of about 1.8e308, so the bet fails with the general error
    // and nothing is written.
    const std::string uid = player(1e308);
    open();
    type(find<QLineEdit>("stakeField"), "1e308");
    const auto before = storedDoc("users", uid);
    click(placeBet());
    ASSERT_TRUE(waitUntil([&] { return bars.contains("Error processing bet. Please try again."); }, 15000));
    EXPECT_EQ(storedDoc("users", uid).version, before.version);
    EXPECT_DOUBLE_EQ(stored(uid).walletBalance, 1e308);
    EXPECT_TRUE(activeGamesOf(uid).empty());
    EXPECT_TRUE(placeBet()->isEnabled());
}

TEST_F(AviatorTest, AFailedBetReturnsToTheDemoFlight) {
    fw::ScriptedRandom script;
    script.ints({9});
    busyLobby();
    const std::string uid = player(100.0);
    open();
    // With the users document gone the bet's bookkeeping cannot succeed.
    runTask(clients::Database::instance().collection("users").doc(uid).remove());
    click(placeBet());
    ASSERT_TRUE(waitUntil([&] { return bars.contains("Error processing bet. Please try again."); }));
    // The default stake of 5 was placed; its success message must not appear.
    EXPECT_FALSE(bars.contains("Bet placed: ₹5"));
    EXPECT_TRUE(placeBet()->isEnabled());
    EXPECT_FALSE(cashOut()->isEnabled());
    EXPECT_FALSE(find<QWidget>("betBusyIndicator")->isVisible());
    // After the failed bet the demo pauses and climbs again. It takes no draws, so the single
    // queued int is enough.
    time->advance(1000ms);  // the pause, then the demo climbs (it draws nothing)
    EXPECT_NE(label("multiplierLabel"), "1.00×");
    EXPECT_TRUE(activeGamesOf(uid).empty());
    EXPECT_FALSE(find<QWidget>("recentMultipliers")->isVisible());  // nothing of the bet shows
}

TEST_F(AviatorTest, StakesOfZeroOrLessOrNotFiniteAreRefused) {
    busyLobby();
    const std::string uid = player(100.0);
    open();
    // "NaN" and "Infinity" parse but are not finite, "1e400" overflows to infinity, and 0 and −5
    // are not positive. Each is refused before any store work, with the same message.
    for (const char* typed : {"0", "-5", "NaN", "Infinity", "1e400"}) {
        type(find<QLineEdit>("stakeField"), typed);
        click(placeBet());
        EXPECT_EQ(bars.last(), "Please enter a bet amount greater than 0.") << typed;
        EXPECT_TRUE(placeBet()->isEnabled()) << typed;
        // Waiting out each bar lets the next refusal show as its own bar, so all five are counted.
        time->advance(3500ms);  // let the bar go
    }
    EXPECT_EQ(bars.size(), 5);
    const UserModel u = stored(uid);
    EXPECT_DOUBLE_EQ(u.walletBalance, 100.0);
    EXPECT_TRUE(u.multiplierHistory.empty());
    EXPECT_TRUE(activeGamesOf(uid).empty());
}

TEST_F(AviatorTest, AResultThatCannotBeBookedLeavesNoPartOfItBehind) {
    fw::ScriptedRandom script;
    script.ints({4, 3499});
    climb(script, 10);
    busyLobby();
    const std::string uid = player(100.0);
    open();
    click(button("stakeChip10"));
    bet();
    // Something else spoils a key the booking needs while the round flies.
    runTask(clients::Database::instance().collection("users").doc(uid).update(Map{{"totalLossAmount", Value("none")}}));
    ticks(10);
    click(cashOut());
    // A cash-out at 1.10x on 10 would have paid 11 and shown "You won ₹11.00!"; neither may
    // happen.
    time->advance(2500ms);
    ASSERT_TRUE(waitUntil([&] { return bars.contains("Error updating game history"); }));
    // Not booked, the round stays open in the store with its result (its flight record open
    // with it), for the player's next start to book.
    const auto open = elsewhere().database().listCollection("open_rounds");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0].snapshot.field("result")->asMap().find("isWin")->asBool());
    const cloud::DocumentSnapshot doc = storedDoc("users", uid);
    // Only the opening flight record stayed; the closing one and the history entry went with the
    // failed booking. The balance keeps the stake taken, 90.
    EXPECT_EQ(doc.field("multiplierHistory")->asArray().size(), 1u);  // only the opening record
    EXPECT_TRUE(doc.field("gameHistory")->asArray().empty());
    EXPECT_DOUBLE_EQ(doc.field("walletBalance")->asNumber(), 90.0);
    EXPECT_DOUBLE_EQ(doc.field("totalWinAmount")->asNumber(), 0.0);
    EXPECT_FALSE(bars.contains("You won ₹11.00!"));
}

// The page books on its own copy of the record while nobody else writes; another
// program's change of the balance and the history, during a round and between rounds,
// must be kept, and the running totals must follow on from the stored history.
TEST_F(AviatorTest, AnotherWritersBalanceAndHistoryAreKeptAcrossRounds) {
    fw::ScriptedRandom script;
    busyLobby();
    const std::string uid = player(100.0);
    // Another game's result, booked by another program with its running totals.
    auto otherGame = [&](const std::string& id, std::int64_t wins, std::int64_t losses, double balance, double winTotal) {
        app::GameHistory entry;
        entry.gameId = id;
        entry.gameType = "WinGo";
        entry.betAmount = 20.0;
        entry.resultAmount = 180.0;
        entry.isWin = true;
        entry.totalWins = wins;
        entry.totalLosses = losses;
        entry.timestamp = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        elsewhere().database().commit(
            {cloud::Write::update({"users", uid}, Map{{"walletBalance", Value(balance)},
                                                      {"totalWinAmount", Value(winTotal)},
                                                      {"gameHistory", Value(cloud::ArrayUnion{Array{Value(entry.toJson())}})}})});
    };
    open();
    click(button("stakeChip10"));
    auto round = [&](int id, const std::function<void()>& meanwhile) {
        // Round id `id` and the longest timer; 10 ticks take the round to 1.10x and a cash-out of
        // 10 × 1.10 = 11.
        script.ints({id, 3499});
        climb(script, 10);
        bet();
        meanwhile();
        ticks(10);
        click(cashOut());
        ASSERT_TRUE(waitClosed(uid, static_cast<std::size_t>(id)));
        // Each round adds two flight records, so waiting for 2·id of them makes the next round
        // start only after this one is fully booked.
        ASSERT_TRUE(waitStored(uid, [&](const UserModel& u) { return u.multiplierHistory.size() == 2u * id; }));
        time->advance(2600ms);  // back to the demo
    };
    // In round 1 the other program sets 500 while the page holds 90 after the stake; the booking
    // must keep the 500 and add the payout to it.
    round(1, [&] { otherGame("other1", 3, 2, 500.0, 40.0); });  // during the round: 90 staked, 500 set
    round(2, [] {});                                            // on what round 1 stored
    // Between rounds the balance is set to 1000, the win total to 200, and a history entry with 7
    // wins and 2 losses is appended.
    otherGame("other2", 7, 2, 1000.0, 200.0);                   // between rounds
    round(3, [] {});
    round(4, [] {});

    const UserModel u = stored(uid);
    // 1000 set by the other program, two stakes of 10 since, each back at 1.10x.
    EXPECT_NEAR(u.walletBalance, 1000.0 - 20.0 + 22.0, 1e-9);
    EXPECT_NEAR(u.totalWinAmount, 200.0 + 22.0, 1e-9);
    ASSERT_EQ(u.gameHistory.size(), 6u);
    // Empty ids mark the page's own entries. Each continues the running totals of the stored entry
    // before it: 3 → 4 → 5, then 7 → 8 → 9. Losses stay at 2 because every round here was won.
    const std::vector<std::string> ids{"other1", "", "", "other2", "", ""};
    const std::vector<std::int64_t> wins{3, 4, 5, 7, 8, 9};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(u.gameHistory[i].gameType, ids[i].empty() ? "aviator" : "WinGo") << i;
        if (!ids[i].empty()) {
            EXPECT_EQ(u.gameHistory[i].gameId, ids[i]) << i;
        }
        EXPECT_EQ(u.gameHistory[i].totalWins, wins[i]) << i;
        EXPECT_EQ(u.gameHistory[i].totalLosses, 2) << i;
    }
    // Flight records alternate: the opening one, not applied, then the closing one, applied.
    for (std::size_t i = 0; i < u.multiplierHistory.size(); ++i) EXPECT_EQ(u.multiplierHistory[i].applied, i % 2 == 1) << i;
    ASSERT_TRUE(waitUntil([&] { return label("balanceLabel") == "₹1002"; }));
}

class AviatorClosingTest : public AviatorTest {
protected:
    // A plain page is pushed first so the game page sits above it and the back button can pop it.
    AviatorGameScreen* openAbove() {
        navigator->push(new fw::Page, fw::Transition::none());
        return open();
    }
    void leave() {
        click(find<QToolButton>("backButton"));
        time->advance(1000ms);  // the transition
        // Deferred deletes are flushed so the game page is destroyed here, and its closing work
        // runs before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(navigator->depth(), 1);
    }
};

TEST_F(AviatorClosingTest, ClosingThePageMidFlightBooksTheRoundAsACrash) {
    fw::ScriptedRandom script;
    script.ints({8, 3499});
    climb(script, 10);
    busyLobby();
    const std::string uid = player(100.0);
    openAbove();
    click(button("stakeChip10"));
    bet();
    // At 1.10x the round is left: closing the page books it as a crash at 1.10x, the stake lost
    // and the closing record applied.
    ticks(10);
    leave();

    ASSERT_TRUE(waitStored(uid, [](const UserModel& u) { return !u.gameHistory.empty(); }));
    ASSERT_TRUE(waitClosed(uid, 1));
    const UserModel u = stored(uid);
    EXPECT_DOUBLE_EQ(u.walletBalance, 90.0);
    EXPECT_FALSE(u.gameHistory[0].isWin);
    EXPECT_NEAR(*u.gameHistory[0].multiplier, 1.1, 1e-9);
    ASSERT_EQ(u.multiplierHistory.size(), 2u);
    EXPECT_TRUE(u.multiplierHistory[1].applied);
    EXPECT_NEAR(activeGamesOf(uid)[0].field("currentMultiplier")->asDouble(), 1.1, 1e-9);
    time->advance(5000ms);
    // Closing shows no loss message; only the bet's bar is there.
    EXPECT_EQ(bars, QStringList({"Bet placed: ₹10"}));
}

TEST_F(AviatorClosingTest, ClosingThePageDuringTheBookkeepingSettlesTheRoundAtOne) {
    fw::ScriptedRandom script;
    // One int: the round id is drawn, but the round never reaches its timer.
    script.ints({8});
    busyLobby();
    const std::string uid = player(100.0);
    openAbove();
    click(button("stakeChip25"));
    // The page is left right after the click, while the bookkeeping is still running.
    click(placeBet());
    leave();

    ASSERT_TRUE(waitStored(uid, [](const UserModel& u) { return !u.gameHistory.empty(); }));
    ASSERT_TRUE(waitClosed(uid, 1));
    const UserModel u = stored(uid);
    // The round is settled at 1.0 as a loss of the 25 stake: 100 − 25 = 75. Not even "Bet placed"
    // is shown.
    EXPECT_DOUBLE_EQ(u.walletBalance, 75.0);
    EXPECT_DOUBLE_EQ(u.totalLossAmount, 25.0);
    ASSERT_EQ(u.multiplierHistory.size(), 2u);
    EXPECT_EQ(u.multiplierHistory[1].multiplierValue, 1.0);
    EXPECT_EQ(*u.gameHistory[0].multiplier, 1.0);
    time->advance(5000ms);
    EXPECT_TRUE(bars.isEmpty());
}

// ---- controls and lists ----

TEST_F(AviatorTest, ChipsAndTheStakeFieldSetTheStake) {
    fw::ScriptedRandom script;
    script.ints({1, 3499});
    climb(script, 1);
    busyLobby();
    // A balance of 30 covers the 25 chip clicked below.
    const std::string uid = player(30.0);
    open();
    auto selected = [&] {
        QStringList on;
        for (const char* chip : {"stakeChip5", "stakeChip10", "stakeChip25", "stakeChip50", "stakeChip100"})
            if (button(chip)->property("selected").toBool()) on << chip;
        return on;
    };
    // The 5 chip is selected at first and the field is empty.
    EXPECT_EQ(selected(), QStringList{"stakeChip5"});
    auto* field = find<QLineEdit>("stakeField");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), "Enter bet");

    const std::pair<const char*, const char*> typing[] = {
        {"50", "stakeChip50"}, {"abc", "stakeChip50"}, {"", "stakeChip50"}, {" 10 ", "stakeChip10"}, {"12", nullptr}};
    for (const auto& [typed, chip] : typing) {
        type(field, typed);
        ticks(1);  // the highlight follows at the next rebuild
        EXPECT_EQ(selected(), chip ? QStringList{chip} : QStringList{}) << typed;
    }
    type(field, "abc");
    // Clicking a chip selects it and makes its amount the stake without changing the field's text,
    // so "abc" stays and the bet is 25.
    click(button("stakeChip25"));
    EXPECT_EQ(selected(), QStringList{"stakeChip25"});
    EXPECT_EQ(field->text(), "abc");
    bet();
    EXPECT_EQ(bars.last(), "Bet placed: ₹25");
    ticks(1);
    click(cashOut());
    ASSERT_TRUE(waitStored(uid, [](const UserModel& u) { return !u.gameHistory.empty(); }));
    ASSERT_TRUE(waitClosed(uid, 1));
}

TEST_F(AviatorTest, ListsShowTheNewestTenMultipliersAndFiveGames) {
    const std::string uid = createPlayer().userId;
    Array multipliers, history;
    // Twelve records from 1.0 to 6.5 in steps of 0.5, oldest first.
    for (int i = 0; i < 12; ++i)
        multipliers.emplace_back(Map{{"gameId", Value("f")},
                                     {"gameType", Value("aviator")},
                                     {"multiplierValue", Value(1.0 + i * 0.5)},
                                     {"timestamp", Value("2025-03-01T10:00:00")},
                                     {"applied", Value(true)}});
    auto entry = [](const char* type, bool won, double bet, double result, std::optional<double> m, int wins, int losses,
                    const char* when) {
        return Value(Map{{"gameId", Value("g")},
                         {"gameType", Value(type)},
                         {"betAmount", Value(bet)},
                         {"resultAmount", Value(result)},
                         {"timestamp", Value(when)},
                         {"isWin", Value(won)},
                         {"totalWins", Value(wins)},
                         {"totalLosses", Value(losses)},
                         {"winRate", Value(100.0 * wins / (wins + losses))},
                         {"multiplier", m ? Value(*m) : Value()}});
    };
    // Seven entries, oldest first. The last entry's totals, 4 wins and 3 losses, are what the
    // score box shows: 4 / 7 = 57.14 %, shown as 57.1%.
    history.push_back(entry("aviator", true, 10, 15, 1.5, 1, 0, "2025-03-01T10:00:00"));
    history.push_back(entry("aviator", false, 10, 0, 1.3, 1, 1, "2025-03-01T10:01:00"));
    history.push_back(entry("WinGo", true, 5, 45, std::nullopt, 2, 1, "2025-03-01T10:02:00"));
    history.push_back(entry("aviator", true, 10, 20, 2.0, 3, 1, "2025-03-01T10:03:00"));
    history.push_back(entry("Spin Wheel", false, 8, 0, std::nullopt, 3, 2, "2025-03-01T10:04:00"));
    history.push_back(entry("aviator", true, 20, 47, 2.35, 4, 2, "2025-03-01T10:05:00"));
    history.push_back(entry("aviator", false, 20, 0, 2.35, 4, 3, "2025-11-02T04:05:09"));
    runTask(clients::Database::instance().collection("users").doc(uid).update(
        Map{{"multiplierHistory", Value(multipliers)}, {"gameHistory", Value(history)}, {"walletBalance", Value(250)}}));
    open();

    EXPECT_EQ(label("balanceLabel"), "₹250");
    EXPECT_TRUE(find<QWidget>("scoreBox")->isVisible());
    EXPECT_EQ(label("winsLabel"), "W: 4");
    EXPECT_EQ(label("lossesLabel"), " / L: 3");
    EXPECT_EQ(label("winRateBadge"), "Win Rate: 57.1%");
    EXPECT_TRUE(find<QLabel>("winRateBadge")->isVisible());

    const QStringList chips = texts("recentMultipliers", "recentMultiplierChip");
    // Only the newest ten show, newest first: 6.50x down to 2.00x, leaving out 1.00x and 1.50x.
    ASSERT_EQ(chips.size(), 10);
    EXPECT_EQ(chips.first(), "6.50×");  // the newest first
    EXPECT_EQ(chips.last(), "2.00×");

    const auto cards = find<QWidget>("recentGames")->findChildren<QWidget*>("recentGameCard");
    // The newest five entries, newest first: the loss at 2.35x, the win of 47, Spin Wheel, the
    // aviator win of 20, then WinGo.
    ASSERT_EQ(cards.size(), 5);
    auto part = [&](int card, const char* name) { return cards[card]->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(part(0, "recentGameResult"), "LOSS");
    // A loss shows the stake taken, −20. The time is day/month hour:minute without padding: 2
    // November, 04:05 shows as "2/11 4:5".
    EXPECT_EQ(part(0, "recentGameAmount"), "-₹20.00");
    EXPECT_EQ(part(0, "recentGameMultiplier"), "2.35×");
    EXPECT_EQ(part(0, "recentGameTime"), "2/11 4:5");
    EXPECT_EQ(part(1, "recentGameAmount"), "+₹47.00");
    EXPECT_EQ(part(2, "recentGameMultiplier"), "1.00×");  // another game's entry without a multiplier
    EXPECT_EQ(part(4, "recentGameResult"), "WIN");
    EXPECT_EQ(part(4, "recentGameAmount"), "+₹45.00");

    // The flight area and the winners' cards follow the page's size.
    EXPECT_EQ(find<QWidget>("flightArea")->height(), 396);
    navigator->resize(1000, 600);
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("flightArea")->height() == 330; }));
    EXPECT_EQ(find<QWidget>("flightArea")->width(), 1000);
    EXPECT_EQ(find<QWidget>("winnerCard")->width(), 280);
}

// ---- the activity panels ----

TEST_F(AviatorTest, ActiveBetsListsOpenRoundsThenInventedPlayersThenYou) {
    // Signed in, the page loads both panels, and the load happens after the first virtual second.
    createPlayer();  // the page is a signed-in player's
    const std::int64_t t = nowMicros() - 1'000'000;
    storeDoc("users", "acepilot", Map{{"displayName", Value("Ace")}});
    storeDoc("users", "bobbyuid", Map{{"username", Value("Bob")}});
    openRound("r1", "acepilot", t);
    openRound("r2", "bobbyuid", t + 1);
    open();
    EXPECT_TRUE(activeRows().empty());  // only "You" until the first load
    EXPECT_EQ(you(), "🔴");
    time->advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return activeRows().size() == 3; }));
    auto rows = activeRows();
    // Newest first. With no display name, the shown name is "User" and the id's first four
    // characters, even when a username is stored (Bob's). Real rows show one decimal.
    EXPECT_EQ(rows[0], std::make_pair(QString("Userbobb"), QString("1.0×")));  // newest first; no display name
    EXPECT_EQ(rows[1], std::make_pair(QString("Ace"), QString("1.0×")));
    // With two real rows a third is invented, with one of the five names and a multiplier between
    // 1 and 4.
    EXPECT_TRUE(QStringList({"Alex", "Sam", "Taylor", "Jordan", "Casey"}).contains(rows[2].first));
    const double filler = rows[2].second.chopped(1).toDouble();
    EXPECT_GE(filler, 1.0);
    EXPECT_LE(filler, 4.0);
    EXPECT_EQ(you(), "🔴");

    for (int i = 3; i <= 6; ++i) {
        const std::string uid = "player" + std::to_string(i);
        storeDoc("users", uid, Map{{"displayName", Value("P" + std::to_string(i))}});
        openRound("r" + std::to_string(i), uid, t + i, 1.0);
    }
    // The periodic refresh picks up the four new rounds. Only the five newest are kept, so no row
    // needs inventing.
    time->advance(30000ms);  // the periodic refresh
    ASSERT_TRUE(waitUntil([&] { return activeRows().size() == 5; }));
    rows = activeRows();
    EXPECT_EQ(rows[0].first, "P6");
    EXPECT_EQ(rows[3].first, "P3");
    EXPECT_EQ(rows[4].first, "Userbobb");  // the five newest, no invented player
}

// The rows are made after the panel was sized; each must still get its full height on the
// next turns of the event loop, not only at the next refresh (virtual time stands still while
// the heights are awaited). Stored rounds make each load's rows known: three, then four.
TEST_F(AviatorTest, ActiveBetsRowsTakeTheirFullHeightAsSoonAsTheyLoad) {
    createPlayer();  // the page is a signed-in player's
    const std::int64_t t = nowMicros() - 1'000'000;
    for (int i = 1; i <= 4; ++i) storeDoc("users", "player" + std::to_string(i), Map{{"displayName", Value("P" + std::to_string(i))}});
    for (int i = 1; i <= 3; ++i) openRound("r" + std::to_string(i), "player" + std::to_string(i), t + i);
    open();
    auto* panel = find<QWidget>("activeBets");
    // False if a row is shorter than its size hint or starts at or above the previous row's
    // bottom. "You" must also fit below the last row, and the panel must be at least its own hint.
    const auto rowsFit = [&] {
        int bottom = -1;
        for (QWidget* row : panel->findChildren<QWidget*>("activeBetRow")) {
            if (row->height() < row->sizeHint().height() || row->y() <= bottom) return false;  // squashed or overlapping
            bottom = row->geometry().bottom();
        }
        QWidget* you = find<QWidget>("activeBetYou");
        return you->height() >= you->sizeHint().height() && you->y() > bottom && panel->height() >= panel->sizeHint().height();
    };
    time->advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return activeRows().size() == 3; })) << "first load";
    // waitUntil lets the event loop run in real time while virtual time stands still, so the
    // heights must settle without another refresh.
    EXPECT_TRUE(waitUntil(rowsFit, 3000)) << "first load";

    openRound("r4", "player4", t + 4);
    time->advance(30000ms);  // the periodic refresh
    ASSERT_TRUE(waitUntil([&] { return activeRows().size() == 4; })) << "refresh";
    EXPECT_TRUE(waitUntil(rowsFit, 3000)) << "refresh";
}

TEST_F(AviatorTest, AFailedActiveBetsLoadShowsTheFallbackPlayers) {
    // A round whose player has no users document makes the load fail, so the panel falls back.
    openRound("r1", "ghostuid", nowMicros());  // its player has no users document
    open();
    time->advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return activeRows().size() == 3; }));
    const auto rows = activeRows();
    EXPECT_EQ(rows[0].first, "Rahul");
    // Rahul's value lies between 1.3 and 2.3, Priya's is at least 2.1, and Amit shows the red dot.
    EXPECT_GE(rows[0].second.chopped(1).toDouble(), 1.3);
    EXPECT_LE(rows[0].second.chopped(1).toDouble(), 2.3);
    EXPECT_EQ(rows[1].first, "Priya");
    EXPECT_GE(rows[1].second.chopped(1).toDouble(), 2.1);
    EXPECT_EQ(rows[2], std::make_pair(QString("Amit"), QString("🔴")));
}

TEST_F(AviatorTest, TodaysWinnersShowEachPlayersBestThenInventedWinners) {
    createPlayer();  // the page is a signed-in player's
    const std::int64_t t = nowMicros() - 1'000'000;
    storeDoc("users", "ann0uid", Map{{"username", Value("Ann")}});
    storeDoc("users", "bea0uid", Map{{"displayName", Value("Bea")}});
    win("w1", "ann0uid", Value(2.5), t);
    win("w2", "ann0uid", Value(3.1), t + 1);
    win("w3", "bea0uid", Value(2.8), t + 2);
    // Two days before now: not today's, so Bea's 9.0 is left out. The 9.5 below is a loss and is
    // left out as well.
    win("old", "bea0uid", Value(9.0), t - 48LL * 3600 * 1'000'000);  // two days ago
    win("lost", "bea0uid", Value(9.5), t, false);
    open();
    // Before the first load, the built-in winners show.
    const std::vector<std::pair<QString, QString>> builtIn{{"Vikram", "7.50×"}, {"Neha", "6.80×"}, {"Raj", "5.20×"}};
    EXPECT_EQ(winnerCards(), builtIn);
    time->advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return winnerCards() != builtIn; }));
    const auto cards = winnerCards();
    ASSERT_EQ(cards.size(), 3u);
    // Each player's best of today: Ann's 3.10 over her 2.50, shown as "Userann0" because she has
    // no display name. Bea's 2.80 follows. The third card is invented, between 5 and 8.
    EXPECT_EQ(cards[0], std::make_pair(QString("Userann0"), QString("3.10×")));
    EXPECT_EQ(cards[1], std::make_pair(QString("Bea"), QString("2.80×")));
    EXPECT_TRUE(QStringList({"Vikram", "Neha", "Raj", "Meera", "Arjun"}).contains(cards[2].first));
    const double filler = cards[2].second.chopped(1).toDouble();
    EXPECT_GE(filler, 5.0);
    EXPECT_LE(filler, 8.0);
    EXPECT_EQ(find<QWidget>("winnerCard")->width(), qRound(0.28 * 1280));
}

TEST_F(AviatorTest, AFailedWinnersLoadKeepsTheBuiltInWinners) {
    storeDoc("users", "ann0uid", Map{{"username", Value("Ann")}});
    // The winners load refuses an integer multiplier, so the load fails and the built-in winners
    // stay.
    win("w1", "ann0uid", Value(3), nowMicros());  // an integer multiplier is refused
    open();
    time->advance(1000ms);
    // The active-bets panel filling shows that the loads of that first second have run; settle
    // gives the winners' failure time to show before the check.
    ASSERT_TRUE(waitUntil([&] { return activeRows().size() == 3; }));  // the other panel's load has ended too
    settle(200);
    const std::vector<std::pair<QString, QString>> builtIn{{"Vikram", "7.50×"}, {"Neha", "6.80×"}, {"Raj", "5.20×"}};
    EXPECT_EQ(winnerCards(), builtIn);
}

}  // namespace
