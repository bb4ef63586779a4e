// Administrator dashboard figures with many players (10,000 by default), through
// the real database plug-in on a temporary store, in a 1280 x 720 window:
//   - the overview's first figures and Refresh Data,
//   - the users page's first paint (query, cards in view, painted),
//   - resident memory with the users page up, and after signing out,
//   - a player's request written by another process until its card is on the
//     Deposits tab and painted;
// with --live SECONDS instead: the users page up while another process writes a
// player document every 50 ms: resident memory over time, the UI thread's share of
// a core and the frames painted.
// Prints each figure beside its target; run it on demand, never by ctest.
//
//   admin_bench [--players N] [--samples N] [--live SECONDS]
//   admin_bench --writer PATH N             (internal: the other process, requests)
//   admin_bench --live-writer PATH N SECONDS (internal: the other process, players)

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "admin/admin_dashboard.h"
#include "admin/admin_widgets.h"
#include "admin/requests_tab.h"
#include "bench_support.h"
#include "child_process.h"
#include "format.h"
#include "my_app.h"
#include "navigator.h"
#include "page_harness.h"
#include "store_backend.h"
#include "temp_dir.h"

using namespace cloud;
using SteadyClock = std::chrono::steady_clock;

namespace {

using bench::Figures;
using bench::monotonicMicros;
using bench::summarise;
using bench::threadCpuMilliseconds;
using bench::waitFor;

void report(const char* what, const std::vector<double>& ms, const char* target) {
    const Figures f = summarise(ms);
    std::printf("%-46s median %8.1f ms   p95 %8.1f ms   max %8.1f ms   (n=%zu, target %s)\n", what, f.median, f.p95, f.max, ms.size(),
                target);
}

// Counts the paints of a widget.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

using bench::msSince;

// Players as the app writes them: the 14 keys, a short history (a third played this
// week), mixed integer and double numbers, a few pending withdrawals.
void fillStore(Database& db, int players) {
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    constexpr int kBatch = 5000;
    for (int start = 0; start < players; start += kBatch) {
        std::vector<Write> writes;
        for (int i = start; i < std::min(players, start + kBatch); ++i) {
            Array history;
            for (int g = 0; g < 3; ++g) {
                const auto when = now - std::chrono::hours(24 * (i % 21) + g);
                history.emplace_back(Map{{"gameId", Value("game" + std::to_string(i) + "_" + std::to_string(g))},
                                         {"gameType", Value("WinGo")},
                                         {"betAmount", Value(10.0)},
                                         {"resultAmount", Value(g % 2 ? 20.0 : 0.0)},
                                         {"timestamp", Value(fw::Format::isoLocal(when).toStdString())},
                                         {"isWin", Value(g % 2 == 1)},
                                         {"totalWins", Value(g / 2)},
                                         {"totalLosses", Value(g - g / 2)},
                                         {"winRate", Value(50.0)},
                                         {"multiplier", Value()}});
            }
            const std::string id = "player" + std::to_string(i);
            writes.push_back(Write::set({"users", id}, {{"userId", Value(id)},
                                                        {"username", Value("Player " + std::to_string(i))},
                                                        {"email", Value(id + "@example.com")},
                                                        {"walletBalance", i % 2 ? Value(i % 5000) : Value(0.5 * (i % 7000))},
                                                        {"upiId", i % 3 ? Value(id + "@upi") : Value()},
                                                        {"gameHistory", Value(std::move(history))},
                                                        {"betAmount", Value(0.0)},
                                                        {"depositRequest", i % 2 ? Value(0) : Value(0.0)},
                                                        {"withdrawalRequest", Value(i % 2000 == 3 ? 100.0 : 0.0)},
                                                        {"userRole", Value("user")},
                                                        {"profilePhotoBase64", Value()},
                                                        {"totalWinAmount", Value(20.0)},
                                                        {"totalLossAmount", Value(20.0)},
                                                        {"multiplierHistory", Value(Array{})}}));
        }
        db.commit(writes);
    }
}

// The other process: sets one player's deposit request at a time, stamped with the
// moment it commits, and takes it back before the next one.
int runWriter(const char* path, int samples) {
    auto backend = openSqliteStore(path);
    for (int i = 0; i < samples; ++i) {
        // Spaced out and off the store's poll grid, as real requests are.
        std::this_thread::sleep_for(std::chrono::milliseconds(140 + (i * 37) % 53));
        const DocumentPath player{"users", "player" + std::to_string(i * 7 + 1)};
        backend->database().commit(
            {Write::update(player, {{"depositRequest", Value(100.0 + i)}, {"benchSentAt", Value(monotonicMicros())}})});
        std::this_thread::sleep_for(std::chrono::milliseconds(140));
        backend->database().commit({Write::update(player, {{"depositRequest", Value(0.0)}})});
    }
    return 0;
}

// The other process of --live: every 50 ms one player document changes, alternately
// one of the richest (its card is on the users page) and any player.
int runLiveWriter(const char* path, int players, int seconds) {
    auto backend = openSqliteStore(path);
    const auto end = SteadyClock::now() + std::chrono::seconds(seconds);
    auto next = SteadyClock::now();
    for (int i = 0; SteadyClock::now() < end; ++i) {
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
        const int who = i % 2 ? (i * 7919) % players : players - 1 - (i / 2) % 20;
        const DocumentPath player{"users", "player" + std::to_string(who)};
        backend->database().commit(
            {Write::update(player, {{"walletBalance", Value(static_cast<double>((i * 104729) % 10000))},
                                    {"username", Value("Player " + std::to_string(who) + " v" + std::to_string(i))}})});
    }
    return 0;
}

using bench::residentKilobytes;

double residentMegabytes() { return static_cast<double>(residentKilobytes()) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--writer") == 0) return runWriter(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--live-writer") == 0) return runLiveWriter(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int players = 10000, samples = 20, live = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--players") == 0) players = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--samples") == 0) samples = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--live") == 0) live = std::atoi(argv[i + 1]);
    }

    TempDir dir;
    const std::string storePath = (dir.path() / "store.db").string();
    {
        auto backend = openSqliteStore(storePath);
        const auto t0 = SteadyClock::now();
        fillStore(backend->database(), players);
        std::printf("(stored %d player documents in %.0f ms)\n", players, msSince(t0));
        // The store's own share of the figures, on the calling thread.
        Database& db = backend->database();
        const LastEntryRule rule{"gameHistory", "timestamp", monotonicMicros()};
        std::printf("(in the store: sums %.0f ms, active tally %.0f ms, pending count %.0f ms)\n", bench::millisecondsOf([&] {
                        db.aggregate(Query("users"), {"walletBalance", "depositRequest", "withdrawalRequest"});
                    }),
                    bench::millisecondsOf([&] { db.tallyLastEntries(Query("users"), rule); }), bench::millisecondsOf([&] {
                        db.aggregate(Query("users").where("depositRequest", Filter::Op::Greater, Value(0.0)), {});
                    }));
    }
    ::setenv("ZORVANTA_STORE", storePath.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);

    harness::PluginHost host(dir.path());
    app::prepareFramework(SOURCE_DIR);

    harness::PageWindow page;
    QWidget& window = page;
    fw::Navigator* navigator = page.navigator;
    auto button = [&](const char* name) { return window.findChild<QAbstractButton*>(name); };
    waitFor([] { return false; }, 300);
    const double baseline = residentMegabytes();
    std::printf("%d players%s\n", players, live ? ", live writes" : "");

    // 1. The statistics load: the first one as the dashboard opens, then Refresh Data.
    auto t0 = SteadyClock::now();
    auto* dashboard = new app::AdminDashboard;
    navigator->push(dashboard, fw::Transition::none());
    waitFor([&] { return !dashboard->isLoading(); });
    window.repaint();
    const double firstLoad = msSince(t0);
    std::printf("%-46s %10.1f ms | target <= 1000 ms   (figures: %s users, %s active, %s)\n", "first figures (dashboard opened)", firstLoad,
                qPrintable(window.findChild<QLabel*>("totalUsersValue")->text()),
                qPrintable(window.findChild<QLabel*>("activeGamersValue")->text()),
                qPrintable(window.findChild<QLabel*>("walletBalanceValue")->text()));

    auto* usersList = window.findChild<app::admin::CardList*>("usersList");
    auto cardsShown = [&] {
        for (QObject* child : usersList->viewport()->children()) {
            auto* card = qobject_cast<QWidget*>(child);
            if (card && card->isVisible() && card->objectName().startsWith("userCard_")) return true;
        }
        return false;
    };

    if (live > 0) {
        button("tabUsers")->click();
        waitFor(cardsShown);
        window.repaint();
        // The page paints what changes; a 60 Hz tick that paints nothing tells whether
        // the UI thread was free for a frame every 16 ms.
        PaintCounter painted(usersList->viewport());
        QTimer frames;
        frames.setTimerType(Qt::PreciseTimer);
        std::int64_t lastTick = monotonicMicros(), ticks = 0, missed = 0;
        double worstGap = 0.0;
        QObject::connect(&frames, &QTimer::timeout, &window, [&] {
            const std::int64_t now = monotonicMicros();
            const double gap = static_cast<double>(now - lastTick) / 1000.0;
            worstGap = std::max(worstGap, gap);
            if (gap > 1000.0 / 60.0 * 2) ++missed;
            ++ticks;
            lastTick = now;
        });
        const double startMb = residentMegabytes();
        double lowMb = startMb, highMb = startMb;
        const double cpu0 = threadCpuMilliseconds();
        const auto started = SteadyClock::now();
        ChildProcess writer({QCoreApplication::applicationFilePath().toStdString(), "--live-writer", storePath, std::to_string(players),
                             std::to_string(live)});
        // Frames are counted from here: starting the writer, on this thread, is the
        // benchmark's own work, not the page's.
        lastTick = monotonicMicros();
        frames.start(16);
        for (int s = 0; s < live; ++s) {
            waitFor([] { return false; }, 1000);
            const double mb = residentMegabytes();
            lowMb = std::min(lowMb, mb);
            highMb = std::max(highMb, mb);
        }
        writer.wait();
        const double wallMs = msSince(started);
        const double busy = 100.0 * (threadCpuMilliseconds() - cpu0) / wallMs;
        frames.stop();
        std::printf("%-46s start %.1f MB  low %.1f MB  high %.1f MB  (%+.1f %% / %+.1f %%) | target within +-10 %%\n",
                    "resident memory under live writes", startMb, lowMb, highMb, 100.0 * (lowMb - startMb) / startMb,
                    100.0 * (highMb - startMb) / startMb);
        std::printf("%-46s %10.1f %% | target <= 10 %%\n", "UI thread busy under live writes", busy);
        std::printf(
            "%-46s %lld of %lld 60 Hz frames missed, longest gap %.1f ms; users list painted %d times in %.1f s | target none missed\n",
            "frames under live writes", static_cast<long long>(missed), static_cast<long long>(ticks), worstGap, painted.paints,
            wallMs / 1000.0);
        return 0;
    }

    std::vector<double> loads;
    for (int i = 0; i < samples; ++i) {
        t0 = SteadyClock::now();
        button("refreshButton")->click();
        waitFor([&] { return !dashboard->isLoading(); });
        window.repaint();
        loads.push_back(msSince(t0));
    }
    report("overview figures refresh (Refresh Data)", loads, "<= 1000 ms");

    // 2. The users page from a click on its tab to its first paint with cards.
    std::vector<double> paints;
    for (int i = 0; i < samples; ++i) {
        button("tabOverview")->click();
        waitFor([] { return false; }, 5);
        t0 = SteadyClock::now();
        button("tabUsers")->click();
        if (!waitFor(cardsShown)) break;
        window.repaint();
        paints.push_back(msSince(t0));
    }
    report("users page: tab click to first paint", paints, "<= 300 ms");
    std::printf("%-46s %10.1f MB | target <= 200 MB (%.1f MB before the dashboard)\n", "resident memory, users page up",
                residentMegabytes(), baseline);

    // 3. Another process's request until its card is painted on the Deposits tab.
    button("tabDeposits")->click();
    auto* deposits = window.findChild<app::admin::RequestsTab*>("depositsTab");
    waitFor([&] { return !deposits->findChild<QWidget*>("requestsProgress")->isVisible(); });
    std::vector<double> arrivals;
    ChildProcess writer({QCoreApplication::applicationFilePath().toStdString(), "--writer", storePath, std::to_string(samples)});
    for (int i = 0; i < samples; ++i) {
        const QString name = QStringLiteral("depositCard_player%1").arg(i * 7 + 1);
        if (!waitFor(
                [&] {
                    const QWidget* card = window.findChild<QWidget*>(name);
                    return card && card->isVisible();
                },
                10000))
            break;
        window.repaint();
        const std::int64_t arrived = monotonicMicros();
        for (const auto& row : deposits->rows())
            if (row.data.find("benchSentAt") && QString::fromStdString(row.id) == name.mid(12))
                arrivals.push_back(static_cast<double>(arrived - row.data.find("benchSentAt")->asInteger()) / 1000.0);
    }
    writer.wait();
    if (!arrivals.empty()) report("other process's request -> its card painted", arrivals, "<= 250 ms");

    // 4. Signing out: the dashboard and its live queries end.
    button("tabUsers")->click();
    waitFor(cardsShown);
    const double withUsers = residentMegabytes();
    QPointer<app::AdminDashboard> open(dashboard);
    button("signOutButton")->click();
    waitFor([&] { return fw::DialogLayer::find(&window)->current() != nullptr; });
    fw::DialogLayer::find(&window)->current()->findChild<QAbstractButton*>("confirmSignOutButton")->click();
    waitFor([&] { return open.isNull(); });
    waitFor([] { return false; }, 500);
    std::printf("%-46s %10.1f MB | %.1f MB with the users page up, %.1f MB before the dashboard (the login page is up now)\n",
                "resident memory after signing out", residentMegabytes(), withUsers, baseline);
    return 0;
}
