// A bet and its result in a game for a player with a long history, as the page drives
// them: through the real database plug-in on a temporary store, in a 1280 x 720 window.
// In the number game the bet runs from the tap on a number until the countdown shows
// (the stake's transaction and what the page reads after it); the result from the draw
// until the result dialog shows (the booking's transaction and what the page reads).
// The colour and spin games are measured alike (see colourGame and spinGame). The crash
// game's bet runs from PLACE BET until CASH OUT is enabled (the opening transaction and
// the "active_games" record); its cash-out from CASH OUT until the balance moves (the
// booking's transaction). Printed at 0, 1,000 and 10,000 history entries (and, for the
// crash game, as many multiplier records) beside the 30 ms target.
//
//   game_history_bench [--game number|colour|spin|crash] [--rounds N] [--entries N ...]

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "games/colour/color_prediction.h"
#include "games/crash/aviator_game.h"
#include "games/number/wingo_game.h"
#include "games/number/wingo_widgets.h"
#include "games/spin/spin_game.h"
#include "models/user_model.h"
#include "my_app.h"
#include "navigator.h"
#include "page_harness.h"
#include "run_task.h"
#include "scripted_random.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "virtual_time_scope.h"

using namespace std::chrono_literals;
using cloud::Array;
using cloud::Map;
using cloud::Value;

namespace {

using bench::waitFor;

// `entries` finished games of every kind, as the games write them, and a balance that
// lasts the whole run; written by another handle on the store. With `multipliers`, as
// many crash-game multiplier records too.
void fillHistory(const std::string& storePath, const std::string& uid, int entries, bool multipliers = false) {
    std::vector<app::GameHistory> history;
    history.reserve(static_cast<std::size_t>(entries));
    const char* types[] = {"aviator", "Color Prediction", "WinGo", "Spin Wheel"};
    for (int i = 0; i < entries; ++i) {
        const bool win = i % 3 == 0;
        history.push_back(app::GameHistory::createNewEntry("g" + std::to_string(i), types[i % 4], win, history, 50.0, win ? 100.0 : 0.0,
                                                           i % 2 ? std::optional<double>(2.0) : std::nullopt));
    }
    Array stored;
    stored.reserve(history.size());
    for (const auto& h : history) stored.emplace_back(h.toJson());
    Array records;
    for (int i = 0; multipliers && i < entries; ++i) {
        app::GameMultiplier record;
        record.gameId = "aviator_1700000000000_" + std::to_string(i);
        record.gameType = "aviator";
        record.multiplierValue = 1.0 + i % 7 * 0.25;
        record.timestamp = history[static_cast<std::size_t>(i)].timestamp;
        record.applied = i % 2 == 1;
        records.emplace_back(record.toJson());
    }
    auto backend = cloud::openSqliteStore(storePath);
    backend->database().commit({cloud::Write::update({"users", uid}, Map{{"gameHistory", Value(std::move(stored))},
                                                                         {"multiplierHistory", Value(std::move(records))},
                                                                         {"walletBalance", Value(1e9)},
                                                                         {"totalWinAmount", Value(0.0)},
                                                                         {"totalLossAmount", Value(0.0)}})});
}

template <class T>
T* find(QWidget& window, const char* name) {
    return window.findChild<T*>(name);
}

bool visible(QWidget& window, const char* name) {
    auto* w = find<QWidget>(window, name);
    return w && w->isVisible();
}

// Moves the page's clock on by the real time gone since the last call, so that frames
// and timers come at the pace they would on a screen rather than one per look.
class RealPace {
public:
    explicit RealPace(fw::VirtualTimeScope& time) : time_(time), last_(bench::SteadyClock::now()) {}
    void follow() {
        const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(bench::SteadyClock::now() - last_);
        if (gone.count() == 0) return;
        time_.advance(gone);
        last_ += gone;
    }

private:
    fw::VirtualTimeScope& time_;
    bench::SteadyClock::time_point last_;
};

// One round of a game as the bench drives it: `bet` from the player's action until the
// stake is taken and shown, `result` from the end of the wait until the result dialog.
// Each gives false when the page did not get there.
struct Game {
    const char* name;
    std::function<bool(QWidget& page)> opened;  // the page has read the record
    std::function<fw::Page*()> make;
    std::function<bool(QWidget& page, fw::VirtualTimeScope& time, int round, double& ms)> bet;
    std::function<bool(QWidget& window, fw::VirtualTimeScope& time, double& ms)> result;
    const char* againButton;
};

// Every other round wins, so payouts (and their reads) are in the figures too.
Game numberGame(fw::ScriptedRandom& script) {
    return {"number game",
            [](QWidget& page) { return visible(page, "winGoGame"); },
            [] { return new app::WinGoScreen; },
            [&script](QWidget& game, fw::VirtualTimeScope&, int r, double& ms) {
                script.reals({r % 2 ? 0.05 : 0.5}).ints(r % 2 ? std::initializer_list<int>{0} : std::initializer_list<int>{7});
                auto* cell = find<app::wingo::NumberCell>(game, "number3");
                const auto t0 = bench::SteadyClock::now();
                cell->click();
                if (!waitFor([&] { return visible(game, "timerBox"); })) return false;
                ms = bench::msSince(t0);
                return true;
            },
            [](QWidget& window, fw::VirtualTimeScope& time, double& ms) {
                time.advance(11s);  // the countdown runs out; the draw is half a second later
                const auto t1 = bench::SteadyClock::now();
                time.advance(500ms);
                if (!waitFor([&] { return visible(window, "resultDialog"); })) return false;
                ms = bench::msSince(t1);
                return true;
            },
            "playAgainButton"};
}

// The bet is the stake taken when the countdown ends, until the page shows the balance
// it left; the result runs from the pause after it to the dialog.
Game colourGame(fw::ScriptedRandom& script) {
    return {"colour game",
            [](QWidget& page) { return visible(page, "walletSection"); },
            [] { return new app::ColorPredictionGameScreen; },
            [&script](QWidget& game, fw::VirtualTimeScope& time, int r, double& ms) {
                script.ints({r % 2 ? 0 : 2});  // red is picked
                find<QAbstractButton>(game, "colorTileRed")->click();
                find<QAbstractButton>(game, "startButton")->click();
                auto* balance = find<QLabel>(game, "walletBalance");
                const QString before = balance->text();
                time.advance(10s);
                const auto t0 = bench::SteadyClock::now();
                time.advance(1s);
                if (!waitFor([&] { return balance->text() != before; })) return false;
                ms = bench::msSince(t0);
                return true;
            },
            [](QWidget& window, fw::VirtualTimeScope& time, double& ms) {
                const auto t1 = bench::SteadyClock::now();
                time.advance(800ms);
                if (!waitFor([&] { return visible(window, "colorResultDialog"); })) return false;
                ms = bench::msSince(t1);
                return true;
            },
            "playAgainButton"};
}

// The bet runs from SPIN NOW until the wheel turns (the stake taken, the segment drawn);
// the result from the wheel's stop to the dialog, the page's clock going at the real pace.
Game spinGame(fw::ScriptedRandom& script) {
    return {"spin game",
            [](QWidget& page) { return find<QAbstractButton>(page, "spinButton")->isEnabled(); },
            [] { return new app::SpinGameScreen; },
            [&script](QWidget& game, fw::VirtualTimeScope&, int r, double& ms) {
                script.ints({r % 2 ? 0 : 105}).reals({0.5});  // 2.5x or -1x
                find<QLineEdit>(game, "betField")->setText("100");
                const auto t0 = bench::SteadyClock::now();
                find<QAbstractButton>(game, "spinButton")->click();
                if (!waitFor([&] { return script.intsLeft() == 0; })) return false;
                ms = bench::msSince(t0);
                return true;
            },
            [](QWidget& window, fw::VirtualTimeScope& time, double& ms) {
                const auto t1 = bench::SteadyClock::now();
                time.advance(4500ms);
                RealPace pace(time);
                if (!waitFor([&] {
                        pace.follow();
                        return visible(window, "spinResultDialog");
                    }))
                    return false;
                ms = bench::msSince(t1);
                return true;
            },
            "resultCloseButton"};
}

void benchRounds(harness::PageWindow& page, const Game& game, const std::string& storePath, const std::string& uid, int entries,
                 int rounds) {
    fillHistory(storePath, uid, entries);
    fw::VirtualTimeScope time;
    fw::Page* screen = game.make();
    page.navigator->push(screen, fw::Transition::none());
    if (!waitFor([&] {
            time.advance(16ms);
            return game.opened(*screen);
        })) {
        std::printf("the %s did not open\n", game.name);
        std::exit(1);
    }
    std::vector<double> bets, results;
    for (int r = 0; r < rounds; ++r) {
        double ms = 0;
        if (!game.bet(*screen, time, r, ms)) break;
        bets.push_back(ms);
        if (!game.result(page, time, ms)) break;
        results.push_back(ms);
        find<QAbstractButton>(page, game.againButton)->click();
        time.advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    page.navigator->pop();
    time.advance(1s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string bet = std::string(game.name) + " bet, " + std::to_string(entries) + " history entries";
    const std::string result = std::string(game.name) + " result, " + std::to_string(entries) + " history entries";
    bench::reportTarget(bet.c_str(), bets, "30 ms");
    bench::reportTarget(result.c_str(), results, "30 ms");
}

// Rounds of the crash game, each a bet and a cash-out one tick into the flight.
void benchCrashRounds(harness::PageWindow& page, const std::string& storePath, const std::string& uid, int entries, int rounds) {
    fillHistory(storePath, uid, entries, true);
    fw::VirtualTimeScope time;
    auto* game = new app::AviatorGameScreen;
    page.navigator->push(game, fw::Transition::none());
    if (!waitFor([&] { return !visible(*game, "loadingText") && find<QAbstractButton>(*game, "placeBetButton")->isEnabled(); }, 10000)) {
        std::printf("the crash game did not open\n");
        std::exit(1);
    }
    // Real draws: one tick climbs less than 0.02, and neither the crash rule (from 1.20x)
    // nor the crash timer (1.5 s at the earliest) can end the round before its cash-out.
    std::vector<double> bets, cashOuts;
    auto* placeBet = find<QAbstractButton>(*game, "placeBetButton");
    auto* cashOut = find<QAbstractButton>(*game, "cashOutButton");
    auto* balance = find<QLabel>(*game, "balanceLabel");
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = bench::SteadyClock::now();
        placeBet->click();
        if (!waitFor([&] { return cashOut->isEnabled(); })) break;
        bets.push_back(bench::msSince(t0));
        time.advance(50ms);
        // The stake is back with its gain once the booking is done: the shown balance moves
        // (a bar would wait for the one before it, in the page's clock, which stands still).
        const QString staked = balance->text();
        const auto t1 = bench::SteadyClock::now();
        cashOut->click();
        if (!waitFor([&] { return balance->text() != staked; })) break;
        cashOuts.push_back(bench::msSince(t1));
        time.advance(2600ms);  // back to the demo
        if (!waitFor([&] { return placeBet->isEnabled(); })) break;
    }
    page.navigator->pop();
    time.advance(1s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string bet = "crash game bet, " + std::to_string(entries) + " history entries";
    const std::string result = "crash game cash-out, " + std::to_string(entries) + " history entries";
    bench::reportTarget(bet.c_str(), bets, "30 ms");
    bench::reportTarget(result.c_str(), cashOuts, "30 ms");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    int rounds = 10;
    std::vector<int> sizes;
    std::string which = "number";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--game") && i + 1 < argc)
            which = argv[++i];
        else if (!std::strcmp(argv[i], "--entries") && i + 1 < argc)
            sizes.push_back(std::atoi(argv[++i]));
    }
    if (sizes.empty()) sizes = {0, 1000, 10000};

    TempDir dir;
    const std::string storePath = (dir.path() / "store.db").string();
    ::setenv("ZORVANTA_STORE", storePath.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    harness::PluginHost host(dir.path());
    app::prepareFramework(SOURCE_DIR);
    harness::PageWindow page;

    const auto player = runTask(app::UserModel::registerUser("player@example.com", "secret1", "Player One"));
    if (!player) {
        std::printf("could not register the player\n");
        return 1;
    }
    if (which == "crash") {
        for (int entries : sizes) benchCrashRounds(page, storePath, player->userId, entries, rounds);
        return 0;
    }
    if (which != "number" && which != "colour" && which != "spin") {
        std::printf("--game takes number, colour, spin or crash\n");
        return 1;
    }
    fw::ScriptedRandom script;
    const Game game = which == "colour" ? colourGame(script) : which == "spin" ? spinGame(script) : numberGame(script);
    for (int entries : sizes) benchRounds(page, game, storePath, player->userId, entries, rounds);
    return 0;
}
