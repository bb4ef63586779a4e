// The cost of a frame of every page at 1280 x 720, through the real database
// plug-in on a temporary store with a signed-in player (an administrator for the
// dashboard). Two figures per page, both against the 4 ms target:
//   - animation frame: virtual time moves on 16 ms and the window paints what that
//     changed, as the event loop does at 60 Hz (timers, layout and the repaint);
//   - whole frame: the whole window drawn again into an image (an expose, a resize).
//
//   frame_bench [FRAMES] [PAGE...]
//
// Under callgrind (valgrind --tool=callgrind) every measured frame is written out as a
// dump of its own, named "<page>: animation" or "<page>: whole", with every thread's
// instructions (the raster engine's helpers included): a count per frame that other
// programs on the machine do not blur.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "accounts/login_screen.h"
#include "accounts/register_screen.h"
#include "admin/admin_dashboard.h"
#include "bench_support.h"
#include "database_client.h"
#include "games/colour/color_prediction.h"
#include "games/crash/aviator_game.h"
#include "games/number/wingo_game.h"
#include "games/spin/spin_game.h"
#include "home/game_list_screen.h"
#include "home/home_screen.h"
#include "models/user_model.h"
#include "money/deposit/deposit_page.h"
#include "my_app.h"
#include "page_harness.h"
#include "run_task.h"
#include "start/splash_screen.h"
#include "temp_dir.h"
#include "virtual_time_scope.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FRAME_BENCH_START() CALLGRIND_ZERO_STATS
#define FRAME_BENCH_DUMP(what) CALLGRIND_DUMP_STATS_AT(what)
#else
#define FRAME_BENCH_START()
#define FRAME_BENCH_DUMP(what) (void)(what)
#endif

using namespace std::chrono_literals;

namespace {

struct PageCase {
    const char* name;
    std::function<fw::Page*()> make;
    const char* tab = nullptr;  // a button to press once the page is up (a shell or dashboard tab)
    int maxFrames = 1 << 20;    // the splash replaces itself after 3 s
    int settleMs = 700;         // real time for the page's first loads before the frames are measured
};

// Real time for the store's replies, virtual time moving on in 16 ms frames.
void settle(fw::VirtualTimeScope& time, int realMs) {
    const auto t0 = bench::SteadyClock::now();
    while (bench::msSince(t0) < realMs) {
        time.advance(16ms);
        bench::idleFor(16);
    }
}

void measure(harness::PageWindow& window, const PageCase& c, int frames) {
    frames = std::min(frames, c.maxFrames);
    fw::VirtualTimeScope time;
    fw::Page* page = c.make();
    window.navigator->push(page, fw::Transition::none());
    settle(time, c.settleMs);
    if (c.tab) {
        if (auto* button = window.findChild<QAbstractButton*>(c.tab))
            button->click();
        else
            std::fprintf(stderr, "%s: no button %s\n", c.name, c.tab);
        settle(time, 500);
    }
    std::vector<double> animation, whole, wholeCpu;
    const std::string animationDump = std::string(c.name) + ": animation", wholeDump = std::string(c.name) + ": whole";
    for (int i = 0; i < frames; ++i) {
        FRAME_BENCH_START();
        animation.push_back(bench::millisecondsOf([&] {
            time.advance(16ms);
            QCoreApplication::processEvents();
        }));
        FRAME_BENCH_DUMP(animationDump.c_str());
    }
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < frames; ++i) {
        time.advance(16ms);
        QCoreApplication::processEvents();
        const double cpu0 = bench::cpuMilliseconds();
        FRAME_BENCH_START();
        whole.push_back(bench::millisecondsOf([&] { window.render(&image); }));
        FRAME_BENCH_DUMP(wholeDump.c_str());
        wholeCpu.push_back(bench::cpuMilliseconds() - cpu0);
    }
    // The CPU time (all threads, the raster engine's helpers included) shows the work
    // itself when other programs keep the machine's cores busy.
    const bench::Figures a = bench::summarise(animation), w = bench::summarise(whole), wc = bench::summarise(wholeCpu);
    std::printf(
        "%-18s animation frame median %6.2f p95 %6.2f ms | whole frame median %6.2f p95 %6.2f ms (CPU median %6.2f p95 %6.2f ms) | target "
        "p95 <= 4 ms%s\n",
        c.name, a.median, a.p95, w.median, w.p95, wc.median, wc.p95, a.p95 <= 4.0 && w.p95 <= 4.0 ? "" : "  MISSED");
    std::fflush(stdout);
    // The page leaves without a transition and is gone before the next one comes.
    window.navigator->removeUntil(
        new fw::Page, [](fw::Page*) { return false; }, fw::Transition::none());
    settle(time, 300);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 180;
    std::vector<std::string> only(argv + std::min(argc, 2), argv + argc);

    TempDir dir;
    ::setenv("ZORVANTA_STORE", (dir.path() / "store.db").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    harness::PluginHost host(dir.path());
    app::prepareFramework(SOURCE_DIR);
    harness::PageWindow window;

    // A player with some history to show, who is also listed as an administrator.
    auto player = runTask(app::UserModel::registerUser("player@example.com", "secret1", "Player One"));
    if (!player) {
        std::fprintf(stderr, "could not register the player\n");
        return 1;
    }
    {
        cloud::Map admin{{"email", cloud::Value("player@example.com")}};
        runTask([&]() -> QCoro::Task<bool> {
            co_await clients::Database::instance().collection("admin").doc("a1").set(std::move(admin));
            co_return true;
        }());
    }

    const std::vector<PageCase> cases = {
        {"splash", [] { return new app::SplashScreen; }, nullptr, 75, 200},
        {"login", [] { return new app::LoginScreen; }},
        {"registration", [] { return new app::RegisterScreen; }},
        // The 800 ms entrance itself: the column fades and slides in at every frame.
        {"registration entrance", [] { return new app::RegisterScreen; }, nullptr, 45, 0},
        {"home tab", [] { return new app::HomeScreen; }},
        {"game list", [] { return new app::GameListScreen; }},
        {"aviator", [] { return new app::AviatorGameScreen; }},
        {"colour game", [] { return new app::ColorPredictionGameScreen; }},
        {"number game", [] { return new app::WinGoScreen; }},
        {"spin wheel", [] { return new app::SpinGameScreen; }},
        {"wallet tab", [] { return new app::HomeScreen; }, "tabWallet"},
        {"deposit QR page", [] { return new app::QRCodeScreen; }},
        {"profile tab", [] { return new app::HomeScreen; }, "tabProfile"},
        {"help tab", [] { return new app::HomeScreen; }, "tabHelp"},
        {"admin overview", [] { return new app::AdminDashboard; }},
        {"admin deposits", [] { return new app::AdminDashboard; }, "tabDeposits"},
        {"admin withdrawals", [] { return new app::AdminDashboard; }, "tabWithdrawals"},
        {"admin users", [] { return new app::AdminDashboard; }, "tabUsers"},
    };
    for (const PageCase& c : cases) {
        if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end()) continue;
        measure(window, c, frames);
    }
    return 0;
}
