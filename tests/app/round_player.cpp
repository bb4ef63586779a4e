// A player's program cut down to the rounds of one game, for the tests that end a program
// in the middle of play: it plays the game's rounds against the store through the round
// functions its page uses (the stake, the draw stored with the round, the booking) and
// says where it is, until it is ended.
//   round_player play GAME STAKE   plays rounds one after another, printing "staked" once a
//                                  round's stake is taken and "booked" once it is booked.
//                                  SIGTERM ends it as an ordinary end of the program does: the
//                                  round in play is booked first; then it prints "ended".
//   round_player settle            the player's start: books the rounds left open and prints
//                                  "settled K", K the rounds this start booked.
// GAME is one of wingo, spin, colour, crash. ZORVANTA_STORE names the store and
// XDG_CONFIG_HOME holds the session of the signed-in player.

#include <QApplication>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>

#include "auth_client.h"
#include "games/colour/color_prediction.h"
#include "games/colour/color_prediction_round.h"
#include "games/crash/aviator_round.h"
#include "games/number/wingo_round.h"
#include "games/open_rounds.h"
#include "games/spin/spin_round.h"
#include "ids.h"
#include "plugin_host.h"
#include "random.h"
#include "start/closing_page.h"

namespace {

int g_termPipe[2] = {-1, -1};
bool g_stopping = false;

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[1], &byte, 1);
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// One round of `game` from its stake to its booking.
QCoro::Task<> playRound(const std::string& game, const std::string& uid, double stake) {
    fw::Random& random = fw::Random::instance();
    if (game == "wingo") {
        auto round = std::make_shared<app::wingo::Round>();
        round->user.userId = uid;
        round->selectedNumber = random.nextInt(10);
        round->stake = stake;
        co_await app::wingo::takeStake(round);
        say("staked");
        co_await app::wingo::drawAndSettle(round);
    } else if (game == "spin") {
        auto spin = std::make_shared<app::spin::SpinRound>();
        spin->user.userId = uid;
        spin->stake = stake;
        co_await app::spin::takeStake(spin);
        say("staked");
        spin->segment = app::spin::drawSegment(random);
        spin->stage = app::spin::SpinRound::Stage::turning;
        if (co_await app::spin::storeDraw(spin)) co_await app::spin::book(spin);
    } else if (game == "colour") {
        auto round = std::make_shared<app::color::ColorRound>();
        round->user.userId = uid;
        round->stake = stake;
        round->pick = app::ColorPredictionGameScreen::options()[static_cast<std::size_t>(random.nextInt(4))].color;
        co_await app::color::takeStake(round);
        say("staked");
        co_await app::color::drawAndBook(round);
    } else {
        app::aviator::Round round;
        round.uid = uid;
        round.model = std::make_shared<app::UserModel>();
        round.model->userId = uid;
        round.turns = std::make_shared<app::aviator::WriteTurns>();
        round.gameId = app::aviator::makeGameId(QDateTime::currentMSecsSinceEpoch(), random);
        round.bet = stake;
        round.open = app::rounds::begin(uid, app::aviator::kGameType, stake);
        round.open.gameId = round.gameId;
        round.open.activeGameId = cloud::randomAlphanumeric(cloud::kDocumentIdLength);
        co_await app::aviator::openRound(round, std::make_shared<bool>(false));
        say("staked");
        // Half the rounds cash out at 1.50x, the others crash there.
        const bool won = random.nextBool();
        co_await app::aviator::endRound(round, won, 1.5, won ? stake * 1.5 : 0.0);
    }
    say("booked");
}

QCoro::Task<> run(std::string mode, std::string game, double stake, int* exitCode) {
    try {
        co_await clients::App::initializeApp();
        const std::optional<clients::User> user = clients::Auth::instance().currentUser();
        if (!user) throw std::runtime_error("nobody is signed in");
        if (mode == "settle") {
            const int booked = co_await app::rounds::settleLeftOver(user->uid);
            std::printf("settled %d\n", booked);
            std::fflush(stdout);
        } else {
            while (!g_stopping) co_await playRound(game, user->uid, stake);
            // An ordinary end: whatever still works for a round is waited for, as the window's close does.
            co_await app::rounds::settled(app::kCloseBound);
            say("ended");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "round_player: %s\n", e.what());
        *exitCode = 1;
    }
    QCoreApplication::exit(*exitCode);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // The plug-ins' host has a view (a widget), never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string mode = argv[1];
    const std::string game = argc > 2 ? argv[2] : "";
    const double stake = argc > 3 ? std::atof(argv[3]) : 10.0;

    std::unique_ptr<QSocketNotifier> terminate;
    if (::pipe(g_termPipe) == 0) {
        terminate = std::make_unique<QSocketNotifier>(g_termPipe[0], QSocketNotifier::Read);
        QObject::connect(terminate.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(g_termPipe[0], &byte, 1);
            g_stopping = true;
        });
        struct sigaction action {};
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    }

    harness::PluginHost plugins;
    plugins.startPlugins(std::filesystem::current_path());
    int exitCode = 0;
    auto task = run(mode, game, stake, &exitCode);
    const int code = QCoreApplication::exec();
    plugins.stopPlugins();
    return code;
}
