// The crash game's figures, on the real store behind the host's plug-ins:
//   - one frame of the flight area of a 1280 x 720 page while a round flies;
//   - the CPU the page uses over a minute of the demo flight (real time), against an
//     empty page over the same window;
//   - the UI thread's share of an ACTIVE BETS refresh while 200 other rounds are open in
//     "active_games" and another writer keeps changing them: every event the UI thread
//     handles is timed, so the longest stall and the work per refresh show.
// With --screenshot it also saves the page mid-flight as a PNG.
//
//   aviator_bench [--frames N] [--cpu-seconds S] [--refreshes N] [--screenshot PATH]

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "auth_client.h"
#include "bench_support.h"
#include "database_client.h"
#include "games/crash/aviator_game.h"
#include "message_bar_host.h"
#include "models/user_model.h"
#include "my_app.h"
#include "navigator.h"
#include "page.h"
#include "page_harness.h"
#include "run_task.h"
#include "scripted_random.h"
#include "store_backend.h"
#include "temp_dir.h"
#include "virtual_time_scope.h"
#include "wait.h"

using namespace std::chrono_literals;
using cloud::Map;
using cloud::Value;

namespace {

// Times every event the UI thread delivers (outermost deliveries only).
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    // The time one event type took while recording was on: summed, the longest single delivery,
    // and how many deliveries.
    struct Tally {
        double totalMs = 0, maxMs = 0;
        int count = 0;
    };
    // Keyed by QEvent::Type as an int, so a caller reads one type's tally with
    // byType[QEvent::MetaCall]. main's benchActiveBets clears it before each refresh.
    std::map<int, Tally> byType;
    // Only deliveries that begin while this is true are timed. benchActiveBets switches it on and
    // off around each refresh.
    bool recording = false;

    // Times only the outermost delivery, so an event sent from inside another handler adds to its
    // parent's time and is not counted twice. depth_ is raised on both paths, so nesting is
    // tracked even while recording is off.
    bool notify(QObject* receiver, QEvent* event) override {
        if (!recording || depth_ > 0) {
            ++depth_;
            const bool r = QApplication::notify(receiver, event);
            --depth_;
            return r;
        }
        const int type = event->type();
        QElapsedTimer t;
        t.start();
        ++depth_;
        const bool r = QApplication::notify(receiver, event);
        --depth_;
        // nsecsElapsed divided by 1e6 gives milliseconds with a fraction, so events shorter than
        // one millisecond still add up in totalMs.
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        Tally& tally = byType[type];
        tally.totalMs += ms;
        tally.maxMs = std::max(tally.maxMs, ms);
        ++tally.count;
        return r;
    }

private:
    // The number of notify calls now on the stack. Zero means the event being delivered is an
    // outermost one.
    int depth_ = 0;
};

using bench::cpuMilliseconds;
using bench::Figures;
using bench::summarise;
using bench::threadCpuMilliseconds;

// Wall-clock microseconds since the epoch, the unit the seeded cloud::Timestamp values are built
// from.
std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The store behind the host's real plug-ins in a temporary folder, as the page tests have it.
struct Harness : harness::PluginHost {
    TempDir dir;
    std::unique_ptr<harness::PageWindow> window;
    fw::Navigator* navigator = nullptr;

    // The variables are set before startPlugins so the plug-ins find the store in the temporary
    // folder and keep their config there. The window is made last, after the app and the framework
    // are prepared.
    Harness() {
        ::setenv("ZORVANTA_STORE", storePath().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        startPlugins(dir.path());
        runTask(clients::App::initializeApp());
        app::prepareFramework(SOURCE_DIR);
        window = std::make_unique<harness::PageWindow>();
        navigator = window->navigator;
    }
    // Undoes the constructor in reverse: the window and its pages are destroyed while the plug-ins
    // still run, then the plug-ins stop.
    ~Harness() {
        window.reset();
        stopPlugins();
    }
    // The file that seeding, the churn thread and the plug-ins share, for example <tmp>/store.db.
    [[nodiscard]] std::string storePath() const { return (dir.path() / "store.db").string(); }

    template <class T>
    T* find(const char* name) const {
        return window->findChild<T*>(name);
    }
    // Pushes onto an empty stack, or else replaces the current page. Returns once the loading text
    // is hidden, or after 10 s if it never hides.
    app::AviatorGameScreen* openPage() {
        auto* page = new app::AviatorGameScreen;
        if (navigator->depth() == 0)
            navigator->push(page, fw::Transition::none());
        else
            navigator->replace(page, fw::Transition::none());
        // Deletes the replaced page now, so the findChild below cannot find the old page's
        // loadingText in place of the new one's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitUntil([&] { return !find<QLabel>("loadingText")->isVisible(); }, 10000);
        return page;
    }
    // Bets the chosen stake and waits until the round's tick has started.
    bool startRound() {
        find<QAbstractButton>("placeBetButton")->click();
        // Cash-out becomes enabled only once the round flies. If that does not happen within 10 s
        // this returns false, and benchFrames stops sampling.
        return waitUntil([&] { return find<QAbstractButton>("cashOutButton")->isEnabled(); }, 10000);
    }
};

// Each player gets a users document and an open round in active_games. For prefix "crowd" and i =
// 17 the ids are crowd17uid and open_crowd17uid, the ids the churn thread rebuilds from its random
// pick.
void seedLobby(cloud::Database& db, int players, const char* prefix) {
    // The rounds started two minutes ago. Adding i microseconds gives each one its own increasing
    // timestamp.
    const std::int64_t t = nowMicros() - 120'000'000;
    for (int i = 0; i < players; ++i) {
        const std::string uid = std::string(prefix) + std::to_string(i) + "uid";
        db.commit(
            {cloud::Write::set({"users", uid}, Map{{"username", Value("Pilot")}, {"displayName", Value("Pilot " + std::to_string(i + 1))}}),
             cloud::Write::set({"active_games", "open_" + uid}, Map{{"userId", Value(uid)},
                                                                    {"gameType", Value("aviator")},
                                                                    {"betAmount", Value(10.0)},
                                                                    {"currentMultiplier", Value(1.0)},
                                                                    {"gameId", Value("g_" + uid)},
                                                                    {"active", Value(true)},
                                                                    {"timestamp", Value(cloud::Timestamp{t + i})}})});
    }
}

// Three aviator wins from one second ago, each with a display name, for the page's winners panel.
void seedWinners(cloud::Database& db) {
    const char* names[] = {"Aarav", "Diya", "Kabir"};
    const double best[] = {4.35, 3.8, 2.95};
    for (int i = 0; i < 3; ++i) {
        const std::string uid = "winner" + std::to_string(i) + "uid";
        db.commit({cloud::Write::set({"users", uid}, Map{{"displayName", Value(names[i])}}),
                   cloud::Write::set({"game_history", "win" + std::to_string(i)},
                                     Map{{"gameType", Value("aviator")},
                                         {"isWin", Value(true)},
                                         {"timestamp", Value(cloud::Timestamp{nowMicros() - 1'000'000})},
                                         {"multiplier", Value(best[i])},
                                         {"userId", Value(uid)}})});
    }
}

void benchFrames(Harness& h, int frames, const char* screenshot) {
    // From here the game's time moves only through advance(), so each sampled frame follows a 16
    // ms step.
    fw::VirtualTimeScope time;
    h.openPage();
    time.advance(1100ms);  // the panels' first loads
    // A predicate that never holds turns waitUntil into a plain 300 ms wait that delivers the
    // replies of those loads.
    waitUntil([] { return false; }, 300);

    QWidget* area = h.find<QWidget>("flightArea");
    // One image, sized to the flight area and reused, so each sample times only render() and not
    // an allocation.
    QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    int rounds = 0;
    while (static_cast<int>(ms.size()) < frames) {
        // A disabled cash-out button means no round is flying. The loop lets the last round finish
        // and bets a new one before it samples again.
        if (!h.find<QAbstractButton>("cashOutButton")->isEnabled()) {
            time.advance(2600ms);  // the crash or cash-out, then back to the demo
            waitUntil([] { return false; }, 50);
            if (!h.startRound()) break;
            ++rounds;
        }
        time.advance(16ms);
        QElapsedTimer t;
        t.start();
        area->render(&image);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // At samples 40, 80, 120 and so on, a round still flying is cashed out. The check stops a
        // click on a disabled button.
        if (ms.size() % 40 == 0 && h.find<QAbstractButton>("cashOutButton")->isEnabled())
            h.find<QAbstractButton>("cashOutButton")->click();  // some rounds end by a cash-out
    }
    const Figures f = summarise(ms);
    std::printf(
        "flight area frame (%dx%d of a 1280x720 page, round flying)  median %6.3f ms   p95 %6.3f ms   max %6.3f ms   (n=%zu, %d rounds)\n",
        area->width(), area->height(), f.median, f.p95, f.max, ms.size(), rounds);

    // The same timing for the whole 1280 x 720 window, over 100 steps of 16 ms each.
    QImage whole(h.window->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> wholeMs;
    for (int i = 0; i < 100; ++i) {
        time.advance(16ms);
        QElapsedTimer t;
        t.start();
        h.window->render(&whole);
        wholeMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    const Figures w = summarise(wholeMs);
    std::printf("whole page frame (1280x720)                                 median %6.3f ms   p95 %6.3f ms   max %6.3f ms   (n=100)\n",
                w.median, w.p95, w.max);

    if (screenshot) {
        time.advance(3000ms);
        waitUntil([] { return false; }, 100);
        // A scripted round, held mid-flight: +0.019 a tick, no crash draw hits.
        fw::ScriptedRandom script;
        // The two queued integers are consumed at the start of the scripted round.
        script.ints({4242, 3499});
        double m = 1.0;
        for (int i = 0; i < 100; ++i) {
            script.reals({0.9});
            m += 0.019;
            // m follows the multiplier tick by tick. Once it reaches 1.2, after the eleventh tick
            // (1 + 11 × 0.019 = 1.209), each tick queues a second draw of 0.99 after the 0.9.
            if (m >= 1.2) script.reals({0.99});
        }
        h.find<QAbstractButton>("stakeChip50")->click();
        h.startRound();
        time.advance(4800ms);                             // about 2.82x, the plane near the top of its bob
        fw::MessageBarHost::of(h.window.get())->clear();  // the earlier rounds' messages
        waitUntil([] { return false; }, 200);
        h.window->grab().save(screenshot);
        std::printf("screenshot saved to %s\n", screenshot);
        h.find<QAbstractButton>("cashOutButton")->click();
        waitUntil([] { return false; }, 500);
        time.advance(3000ms);
    }
}

// Measures the page's CPU in real time against an empty page. Both windows run in a nested event
// loop, so timers and repaints keep running while the time is counted.
void benchCpu(Harness& h, int seconds) {
    // Returns the whole process's CPU and the UI thread's CPU as percentages of one core over the
    // wall time. For example, 600 ms of CPU over a 60 000 ms window gives 1.0 %.
    auto window = [&](int ms) {
        const double cpu0 = cpuMilliseconds(), ui0 = threadCpuMilliseconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = static_cast<double>(wall.elapsed());
        return std::pair<double, double>{(cpuMilliseconds() - cpu0) / elapsed * 100.0, (threadCpuMilliseconds() - ui0) / elapsed * 100.0};
    };
    // An empty page first, for what the window costs without the game.
    auto* idle = new fw::Page;
    h.navigator->replace(idle, fw::Transition::none());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The empty page is measured for a quarter of the game's time, and never for less than 5 s.
    // With 60 s of game that is 15 000 ms, with 10 s it is 5000 ms.
    const int baselineMs = std::max(5000, seconds * 250);
    const auto [idleProcess, idleUi] = window(baselineMs);

    h.openPage();  // the demo flight, in real time
    const auto [process, ui] = window(seconds * 1000);
    std::printf(
        "demo flight CPU over %d s (real time, offscreen)     process %5.1f %% of a core   UI thread %5.1f %%   "
        "(empty page: %4.1f %% / %4.1f %%)  -> the page: %5.1f %% of a core\n",
        seconds, process, ui, idleProcess, idleUi, process - idleProcess);
}

// Seeds a crowd of 200 open rounds through a connection of its own, keeps a second connection
// writing to them, and measures what each periodic ACTIVE BETS refresh costs the UI thread.
void benchActiveBets(Harness& h, int refreshes) {
    auto backend = cloud::openSqliteStore(h.storePath());
    seedLobby(backend->database(), 200, "crowd");
    std::atomic<bool> running{true};
    std::atomic<long> writes{0};
    // The other players' rounds keep moving: one commit every 5 ms from another connection.
    std::thread churn([&] {
        auto store = cloud::openSqliteStore(h.storePath());
        // A fixed seed of 7 gives the same sequence of rounds and stakes on every run.
        std::mt19937 pick(7);
        while (running) {
            const std::string uid = "crowd" + std::to_string(pick() % 200) + "uid";
            // A commit that throws is skipped and not counted in writes, and the loop carries on
            // at the same 5 ms pace.
            try {
                store->database().commit({cloud::Write::update({"active_games", "open_" + uid},
                                                               Map{{"betAmount", Value(10.0 + static_cast<double>(pick() % 90))}})});
                ++writes;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(5ms);
        }
    });

    fw::VirtualTimeScope time;
    h.openPage();
    time.advance(1100ms);
    waitUntil([] { return false; }, 500);

    // This holds because main makes a TimedApplication the application instance.
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    std::vector<double> work, stalls;
    std::vector<int> replies;
    std::vector<double> longestCall;
    for (int i = 0; i < refreshes; ++i) {
        // Each refresh starts from empty tallies, so every sample covers one refresh only.
        app->byType.clear();
        app->recording = true;
        // The periodic refresh starts; the demo's ticks of those 30 s run here too, outside
        // any event, so only what follows is timed: the refresh's calls and replies (queued
        // calls on the UI thread) and the repaint.
        time.advance(30000ms);
        // Real time for the refresh's queued calls and replies, and the repaint, to be delivered
        // while recording is still on.
        waitUntil([] { return false; }, 400);
        app->recording = false;
        // Queued calls arrive as MetaCall events, so this tally is the refresh's own work on the
        // UI thread. Its count is the number of events in that refresh.
        const auto& calls = app->byType[QEvent::MetaCall];
        work.push_back(calls.totalMs);
        replies.push_back(calls.count);
        longestCall.push_back(calls.maxMs);
        double longest = 0;
        // The longest outermost event of any type in the same window, repaints included.
        for (const auto& [type, tally] : app->byType) longest = std::max(longest, tally.maxMs);
        stalls.push_back(longest);
    }
    // The thread is stopped and joined before the function returns. Its loop reads running and the
    // captured writes counter, which would otherwise be destroyed.
    running = false;
    churn.join();
    const Figures w = summarise(work), s = summarise(stalls), c = summarise(longestCall);
    // 203 is these 200 crowd rounds plus the 3 lobby rounds main seeds before the benchmarks run.
    std::printf("ACTIVE BETS refresh, 203 open rounds, another writer committing every 5 ms (%ld commits):\n", writes.load());
    std::printf(
        "  UI-thread time of one refresh (its queued calls and replies)  median %6.3f ms   p95 %6.3f ms   max %6.3f ms   (n=%d, %d..%d "
        "events each)\n",
        w.median, w.p95, w.max, refreshes, *std::min_element(replies.begin(), replies.end()),
        *std::max_element(replies.begin(), replies.end()));
    std::printf("  longest of those events                                        median %6.3f ms   p95 %6.3f ms   max %6.3f ms\n",
                c.median, c.p95, c.max);
    std::printf("  longest UI-thread event of any kind meanwhile (repaint included) median %6.3f ms   p95 %6.3f ms   max %6.3f ms\n",
                s.median, s.p95, s.max);
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display the offscreen platform is used. A QT_QPA_PLATFORM already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    int frames = 600, cpuSeconds = 60, refreshes = 20;
    const char* screenshot = nullptr;
    // Options are read in name and value pairs. An unknown name is skipped with its value, and a
    // last name with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames"))
            frames = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--cpu-seconds"))
            cpuSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--refreshes"))
            refreshes = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--screenshot"))
            screenshot = argv[i + 1];
    }

    Harness h;
    {
        auto backend = cloud::openSqliteStore(h.storePath());
        seedLobby(backend->database(), 3, "lobby");
        seedWinners(backend->database());
    }
    // The bench player signs up through the app's own model. If that fails, the run exits with 1
    // before any timing.
    const auto player = runTask(app::UserModel::registerUser("bench@example.com", "secret1", "Bench Pilot"));
    if (!player) {
        std::fprintf(stderr, "could not register the player\n");
        return 1;
    }
    // A large balance keeps the stakes of the many rounds in benchFrames from running the wallet
    // out.
    runTask(clients::Database::instance().collection("users").doc(player->userId).update(Map{{"walletBalance", Value(100000.0)}}));

    benchFrames(h, frames, screenshot);
    // A value of 0 for --cpu-seconds or --refreshes skips that benchmark. The frame timings always
    // run.
    if (cpuSeconds > 0) benchCpu(h, cpuSeconds);
    if (refreshes > 0) benchActiveBets(h, refreshes);
    return 0;
}
