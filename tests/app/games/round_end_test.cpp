// A round outlives its program. Players' programs, cut down to one game's rounds
// (round_player), are killed with -9 at random moments of play, or ended with SIGTERM; after
// each end the stored record must add up: the balance is the start plus every booked
// result less every booked stake, once the next start has booked what was left open (an
// ordinary end leaves nothing open). Two starts at once book each left-over round once.

#include <csignal>
#include <random>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app_test.h"
#include "child_process.h"
#include "engine_view.h"
#include "games/crash/aviator_game.h"
#include "games/number/wingo_game.h"
#include "games/number/wingo_widgets.h"
#include "games/spin/spin_game.h"
#include "start/closing_page.h"
#include "games/colour/color_prediction.h"
#include "games/colour/color_prediction_round.h"
#include "games/crash/aviator_round.h"
#include "games/number/wingo_round.h"
#include "games/open_rounds.h"
#include "games/spin/spin_round.h"
#include "ids.h"
#include "scripted_random.h"

using namespace std::chrono_literals;
using cloud::Map;
using cloud::Value;

namespace {

constexpr double kStart = 100000.0;
constexpr double kStake = 10.0;  // every payout of every game is then a whole number of rupees

class RoundEndTest : public AppTest {
protected:
    app::UserModel player;

    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        player = createPlayer();
        runTask(clients::Database::instance().collection("users").doc(player.userId).update(Map{{"walletBalance", Value(kStart)}}));
    }

    std::vector<cloud::DocumentSnapshot> openRounds() {
        std::vector<cloud::DocumentSnapshot> mine;
        for (auto& listed : elsewhere().database().listCollection(app::rounds::kCollection)) {
            const Value* uid = listed.snapshot.field("userId");
            if (uid && uid->isText() && uid->asText() == player.userId) mine.push_back(listed.snapshot);
        }
        return mine;
    }

    // The stored balance is the start plus every booked result less every booked stake, in
    // the order the store applied them (each round's stake before its result), so exactly.
    void expectTheRecordAddsUp() {
        const cloud::DocumentSnapshot doc = storedDoc("users", player.userId);
        const app::UserModel stored = app::UserModel::fromJson(doc.data, player.userId);
        double expected = kStart;
        for (const app::GameHistory& entry : stored.gameHistory) {
            expected -= entry.betAmount;
            if (entry.isWin) expected += entry.resultAmount;
        }
        EXPECT_EQ(stored.walletBalance, expected) << stored.gameHistory.size() << " rounds booked";
        // The crash game's records of rounds that are over say so.
        for (auto& listed : elsewhere().database().listCollection("active_games")) {
            const Value* active = listed.snapshot.field("active");
            EXPECT_TRUE(active && active->isBool() && !active->asBool()) << "active_games/" << listed.snapshot.id();
        }
    }

    std::vector<std::string> play(const char* game) { return {ROUND_PLAYER, "play", game, std::to_string(kStake)}; }

    // Kills a player's program `kills` times with -9, each at a random moment of its play (it
    // is killed on reading its k-th line, k at random, while it goes on playing), and after
    // each the next start books what it left open.
    void killAtRandomMoments(const char* game, int kills) {
        std::mt19937 random(std::random_device{}());
        std::size_t booked = 0;
        int leftOpen = 0;
        for (int i = 0; i < kills; ++i) {
            SCOPED_TRACE(std::string(game) + " kill " + std::to_string(i));
            ChildProcess child(play(game));
            const int lines = static_cast<int>(random() % 6);
            for (int k = 0; k < lines; ++k)
                if (!child.readLine(10s)) break;
            child.kill(SIGKILL);
            child.wait();
            leftOpen += static_cast<int>(openRounds().size());
            runTask(app::rounds::settleLeftOver(player.userId));
            EXPECT_TRUE(openRounds().empty());
            expectTheRecordAddsUp();
            const std::size_t now = storedDoc("users", player.userId).field("gameHistory")->asArray().size();
            EXPECT_GE(now, booked);
            booked = now;
        }
        EXPECT_GT(booked, 0u);  // the programs did play
        RecordProperty("rounds_left_open_by_kills", leftOpen);
    }

    // Ends a player's program with SIGTERM at random moments: it books the round in play and
    // leaves nothing open.
    void terminateAtRandomMoments(const char* game, int ends) {
        std::mt19937 random(std::random_device{}());
        for (int i = 0; i < ends; ++i) {
            SCOPED_TRACE(std::string(game) + " SIGTERM " + std::to_string(i));
            ChildProcess child(play(game));
            const int lines = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < lines; ++k) ASSERT_TRUE(child.readLine(10s));
            child.kill(SIGTERM);
            std::optional<std::string> line;
            while ((line = child.readLine(15s)) && *line != "ended") {
            }
            EXPECT_EQ(line, std::optional<std::string>("ended"));
            EXPECT_EQ(child.wait(), 0);
            EXPECT_TRUE(openRounds().empty());  // before any start has looked
            expectTheRecordAddsUp();
        }
    }

    // Closes the window once `intoTheRound` has taken a round's stake on `page`, by the
    // program's own close path: the close is held, the window says so, the page hands its
    // round over, and the program ends once the round is booked, leaving nothing open.
    void closeTheWindowDuring(fw::Page* page, const std::function<void()>& intoTheRound) {
        show(page);
        intoTheRound();
        ASSERT_GT(app::rounds::InPlay::count(), 0);
        ASSERT_EQ(openRounds().size(), 1u);
        engine::EngineView view;
        view.setContent(window.release());
        bool ended = false;
        ASSERT_TRUE(app::holdCloseForRounds(&view, [&] { ended = true; }));
        // In real time: the app's clock stands still, so only the booking can end the wait.
        ASSERT_TRUE(waitUntil([&] { return view.findChild<QLabel*>("closingText") != nullptr; }));
        EXPECT_EQ(view.findChild<QLabel*>("closingText")->text(), "Finishing the game in play…");
        ASSERT_TRUE(waitUntil([&] { return ended; }, 15000));
        EXPECT_EQ(app::rounds::InPlay::count(), 0);
        EXPECT_TRUE(openRounds().empty());
        EXPECT_EQ(storedDoc("users", player.userId).field("gameHistory")->asArray().size(), 1u);
        expectTheRecordAddsUp();
        // With nothing in play the program ends at once.
        EXPECT_FALSE(app::holdCloseForRounds(&view, [] {}));
    }
    bool loaded(const char* name) {
        auto* w = find<QWidget>(name);
        return w && w->isVisible();
    }

    void endInEveryWay(const char* game) {
        killAtRandomMoments(game, 20);
        terminateAtRandomMoments(game, 4);
    }
};

// Twenty kills per game, in two halves, so that each case stays short.
TEST_F(RoundEndTest, TheNumberGameLosesNothingWhenItsProgramIsKilled) { killAtRandomMoments("wingo", 10); }
TEST_F(RoundEndTest, TheNumberGameLosesNothingWhenItsProgramIsKilledAgain) { killAtRandomMoments("wingo", 10); }
TEST_F(RoundEndTest, TheNumberGameBooksTheRoundInPlayOnSigterm) { terminateAtRandomMoments("wingo", 4); }
TEST_F(RoundEndTest, TheSpinWheelLosesNothingWhenItsProgramIsKilled) { killAtRandomMoments("spin", 10); }
TEST_F(RoundEndTest, TheSpinWheelLosesNothingWhenItsProgramIsKilledAgain) { killAtRandomMoments("spin", 10); }
TEST_F(RoundEndTest, TheSpinWheelBooksTheSpinInPlayOnSigterm) { terminateAtRandomMoments("spin", 4); }
TEST_F(RoundEndTest, TheColourGameLosesNothingWhenItsProgramIsKilled) { killAtRandomMoments("colour", 10); }
TEST_F(RoundEndTest, TheColourGameLosesNothingWhenItsProgramIsKilledAgain) { killAtRandomMoments("colour", 10); }
TEST_F(RoundEndTest, TheColourGameBooksTheRoundInPlayOnSigterm) { terminateAtRandomMoments("colour", 4); }
TEST_F(RoundEndTest, TheCrashGameLosesNothingWhenItsProgramIsKilled) { killAtRandomMoments("crash", 10); }
TEST_F(RoundEndTest, TheCrashGameLosesNothingWhenItsProgramIsKilledAgain) { killAtRandomMoments("crash", 10); }
TEST_F(RoundEndTest, TheCrashGameBooksTheRoundInPlayOnSigterm) { terminateAtRandomMoments("crash", 4); }

TEST_F(RoundEndTest, ClosingTheWindowInTheNumberGamesCountdownBooksTheRoundFirst) {
    closeTheWindowDuring(new app::WinGoScreen, [&] {
        ASSERT_TRUE(settleUntil([&] { return loaded("winGoGame"); }));
        click(find<app::wingo::NumberCell>("number3"));
        ASSERT_TRUE(waitUntil([&] { return loaded("timerBox"); }, 15000));
    });
}

TEST_F(RoundEndTest, ClosingTheWindowWhileTheWheelTurnsBooksTheSpinFirst) {
    closeTheWindowDuring(new app::SpinGameScreen, [&] {
        ASSERT_TRUE(settleUntil([&] { return find<QPushButton>("spinButton")->isEnabled(); }));
        type(find<QLineEdit>("betField"), "10");
        click(find<QPushButton>("spinButton"));
        // The stake is taken and the segment stored with the spin: the wheel turns.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto open = openRounds();
                return open.size() == 1 && open[0].field("result");
            },
            15000));
    });
}

TEST_F(RoundEndTest, ClosingTheWindowBeforeTheColourIsDrawnBooksTheRoundFirst) {
    closeTheWindowDuring(new app::ColorPredictionGameScreen, [&] {
        ASSERT_TRUE(settleUntil([&] { return find<QPushButton>("startButton") && find<QPushButton>("startButton")->isVisible(); }));
        click(find<QPushButton>("colorTileRed"));
        click(find<QPushButton>("startButton"));
        time->advance(11s);  // the countdown: the stake is taken at its end, the draw 800 ms later
        ASSERT_TRUE(waitUntil([&] { return openRounds().size() == 1; }, 15000));
    });
}

TEST_F(RoundEndTest, ClosingTheWindowInFlightBooksTheCrashGamesRoundFirst) {
    closeTheWindowDuring(new app::AviatorGameScreen, [&] {
        ASSERT_TRUE(settleUntil([&] { return !find<QLabel>("loadingText")->isVisible(); }));
        click(find<QPushButton>("stakeChip10"));
        click(find<QPushButton>("placeBetButton"));
        ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("cashOutButton")->isEnabled(); }, 15000));
    });
}

TEST_F(RoundEndTest, ALeftOverRoundIsBookedWithTheResultStoredWithIt) {
    // A number game round drawn and stored, but not booked when its program ended: the
    // start books the stored result (a win of nine times the stake), drawing nothing.
    auto round = std::make_shared<app::wingo::Round>();
    round->user.userId = player.userId;
    round->selectedNumber = 4;
    round->stake = kStake;
    runTask(app::wingo::takeStake(round));
    EXPECT_EQ(openRounds().size(), 1u);
    EXPECT_EQ(stored(player.userId, "walletBalance").asNumber(), kStart - kStake);  // in the stake's own commit
    ASSERT_TRUE(runTask(app::rounds::storeResult(round->open, app::wingo::resultOf(4, 4, kStake))));
    round.reset();
    fw::ScriptedRandom none;  // nothing may be drawn
    EXPECT_EQ(runTask(app::rounds::settleLeftOver(player.userId)), 1);
    EXPECT_TRUE(openRounds().empty());
    const cloud::DocumentSnapshot doc = storedDoc("users", player.userId);
    EXPECT_EQ(doc.field("walletBalance")->asNumber(), kStart - kStake + 9 * kStake);
    EXPECT_EQ(doc.field("totalWinAmount")->asNumber(), 9 * kStake);
    const Map& entry = doc.field("gameHistory")->asArray().back().asMap();
    EXPECT_EQ(entry.find("gameType")->asText(), "WinGo");
    EXPECT_TRUE(entry.find("isWin")->asBool());
    EXPECT_EQ(entry.find("multiplier")->asNumber(), 9.0);
    EXPECT_EQ(runTask(app::rounds::settleLeftOver(player.userId)), 0);  // once
    expectTheRecordAddsUp();
}

TEST_F(RoundEndTest, TwoStartsAtOnceBookEachLeftOverRoundOnce) {
    // Rounds of every game whose stakes were taken, left open as a killed program leaves them.
    for (int i = 0; i < 2; ++i) {
        auto number = std::make_shared<app::wingo::Round>();
        number->user.userId = player.userId;
        number->selectedNumber = i;
        number->stake = kStake;
        runTask(app::wingo::takeStake(number));
        auto spin = std::make_shared<app::spin::SpinRound>();
        spin->user.userId = player.userId;
        spin->stake = kStake;
        runTask(app::spin::takeStake(spin));
        auto colour = std::make_shared<app::color::ColorRound>();
        colour->user.userId = player.userId;
        colour->stake = kStake;
        colour->pick = app::ColorPredictionGameScreen::options()[1].color;
        runTask(app::color::takeStake(colour));
        app::aviator::Round crash;
        crash.uid = player.userId;
        crash.model = std::make_shared<app::UserModel>();
        crash.model->userId = player.userId;
        crash.gameId = "aviator_1_" + std::to_string(i);
        crash.bet = kStake;
        crash.open = app::rounds::begin(player.userId, app::aviator::kGameType, kStake);
        crash.open.gameId = crash.gameId;
        crash.open.activeGameId = cloud::randomAlphanumeric(cloud::kDocumentIdLength);
        runTask(app::aviator::openRound(crash, std::make_shared<bool>(false)));
    }
    ASSERT_EQ(openRounds().size(), 8u);
    EXPECT_EQ(stored(player.userId, "walletBalance").asNumber(), kStart - 8 * kStake);

    ChildProcess first({ROUND_PLAYER, "settle"});
    ChildProcess second({ROUND_PLAYER, "settle"});
    int booked = 0;
    for (ChildProcess* start : {&first, &second}) {
        const std::optional<std::string> line = start->readLine(30s);
        ASSERT_TRUE(line && line->rfind("settled ", 0) == 0) << line.value_or("<nothing>");
        booked += std::stoi(line->substr(8));
        EXPECT_EQ(start->wait(), 0);
    }
    EXPECT_EQ(booked, 8);
    EXPECT_TRUE(openRounds().empty());
    EXPECT_EQ(storedDoc("users", player.userId).field("gameHistory")->asArray().size(), 8u);
    expectTheRecordAddsUp();
}

}  // namespace
