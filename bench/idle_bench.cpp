// Wake-ups and CPU of pages where nothing moves, next to a bare Qt window showing
// one label, measured in the same run: the process's threads' context switches per
// second and its share of a core over a quiet spell. The pages run on the real
// database plug-in over a temporary store, so the store's watcher counts too.
//
//   idle_bench [SECONDS]

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <cstring>

#include "accounts/login_screen.h"
#include "admin/admin_dashboard.h"
#include "bench_support.h"
#include "home/game_list_screen.h"
#include "my_app.h"
#include "navigator.h"
#include "page_harness.h"
#include "store_backend.h"
#include "temp_dir.h"

using namespace bench;

namespace {

struct Idle {
    double wakesPerSecond, cpuPercent;
};

// Lets the page settle, then counts over a quiet spell.
Idle measureIdle(int seconds) {
    idleFor(1000);
    const long w0 = wakeUps();
    const double c0 = cpuMilliseconds();
    const auto t0 = SteadyClock::now();
    idleFor(seconds * 1000);
    const double wall = msSince(t0);
    return {static_cast<double>(wakeUps() - w0) * 1000.0 / wall, 100.0 * (cpuMilliseconds() - c0) / wall};
}

void print(const char* what, const Idle& page, const Idle& bare) {
    std::printf("%-40s %7.1f wake-ups/s  %6.2f %% of a core | bare window %7.1f wake-ups/s  %6.2f %%  (target: 0 wake-ups)\n", what,
                page.wakesPerSecond, page.cpuPercent, bare.wakesPerSecond, bare.cpuPercent);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;

    TempDir dir;
    const std::string storePath = (dir.path() / "store.db").string();
    {
        auto backend = cloud::openSqliteStore(storePath);
        for (int i = 0; i < 20; ++i)
            backend->database().commit(
                {cloud::Write::set({"users", "player" + std::to_string(i)}, {{"username", cloud::Value("P")},
                                                                             {"walletBalance", cloud::Value(10.0)},
                                                                             {"depositRequest", cloud::Value(i % 4 == 0 ? 50.0 : 0.0)}})});
    }
    ::setenv("ZORVANTA_STORE", storePath.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);

    Idle bare{};
    {
        QWidget window;
        window.resize(1280, 720);
        auto* label = new QLabel("Zorvanta", &window);
        label->move(20, 20);
        window.show();
        bare = measureIdle(seconds);
        print("bare Qt window with one label", bare, bare);
    }

    harness::PluginHost host(dir.path());
    app::prepareFramework(SOURCE_DIR);

    harness::PageWindow page;
    QWidget& window = page;
    fw::Navigator* navigator = page.navigator;

    // The login page moves (its background glows and drifts) while it waits for a sign-in:
    // its figure is the share of a core, against 10 %.
    navigator->push(new app::LoginScreen, fw::Transition::none());
    const Idle login = measureIdle(seconds);
    std::printf("%-40s %7.1f wake-ups/s  %6.2f %% of a core | bare window %6.2f %%  (target: <= 10 %% of a core)\n",
                "login page waiting for a sign-in", login.wakesPerSecond, login.cpuPercent, bare.cpuPercent);
    std::fflush(stdout);
    navigator->removeUntil(new app::GameListScreen, [](fw::Page*) { return false; });
    print("game list", measureIdle(seconds), bare);

    auto* dashboard = new app::AdminDashboard;
    navigator->push(dashboard, fw::Transition::none());
    idleFor(1500);
    if (auto* tab = window.findChild<QAbstractButton*>("tabDeposits")) tab->click();
    print("dashboard, deposits tab (a live query)", measureIdle(seconds), bare);
    return 0;
}
