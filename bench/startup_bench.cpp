// Time from process start until the window is mapped on the display, and resident
// memory at that moment: the real program (which shows its window only on the
// engine's first frame) next to a bare Qt window showing one label, started in
// turns in the same run; and, for what the hidden first frame itself costs, next to
// the same bare window drawing its label off screen once before it shows. Needs an X
// display (scripts/bench runs it under xvfb-run).
//
//   startup_bench PROGRAM BARE_WINDOW [RUNS]

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "child_process.h"
#include "temp_dir.h"

namespace {

struct Shown {
    double ms;
    double megabytes;
};

// Watches the root window for a window being mapped.
class MapWatcher {
public:
    MapWatcher() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    [[nodiscard]] bool ok() const { return ok_; }

    // Drops what earlier runs left, then waits for the next map; false after the timeout.
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) std::free(e);
    }
    bool waitForMap(int timeoutMs) {
        const auto t0 = bench::SteadyClock::now();
        while (bench::msSince(t0) < timeoutMs) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
                const bool mapped = (e->response_type & ~0x80) == XCB_MAP_NOTIFY;
                std::free(e);
                if (mapped) return true;
            }
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return false;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    bool ok_ = false;
};

std::optional<Shown> startOnce(MapWatcher& watcher, const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    watcher.drain();
    const auto started = bench::SteadyClock::now();
    ChildProcess child(command, ChildProcess::Options{"", false, environment});
    if (!watcher.waitForMap(30000)) return std::nullopt;
    const Shown shown{bench::msSince(started), static_cast<double>(bench::residentKilobytes(std::to_string(child.pid()))) / 1024.0};
    child.kill(SIGTERM);
    child.wait();
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench PROGRAM BARE_WINDOW [RUNS]\n");
        return 2;
    }
    const std::string program = std::filesystem::absolute(argv[1]).string(), bare = std::filesystem::absolute(argv[2]).string();
    const int runs = argc > 3 ? std::atoi(argv[3]) : 20;
    MapWatcher watcher;
    if (!watcher.ok()) {
        std::fprintf(stderr, "startup_bench needs an X display (run it under xvfb-run)\n");
        return 2;
    }
    TempDir dir;
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=xcb", "ZORVANTA_STORE=" + (dir.path() / "store.db").string(),
                                                  "XDG_CONFIG_HOME=" + (dir.path() / "config").string()};
    std::vector<double> appMs, appMb, bareMs, bareMb, drawnMs, drawnMb;
    // One run of each first, untimed: it creates the store and warms the file caches.
    for (int i = -1; i < runs; ++i) {
        const auto a = startOnce(watcher, {program}, environment);
        const auto b = startOnce(watcher, {bare}, environment);
        const auto d = startOnce(watcher, {bare, "--drawn-first"}, environment);
        if (!a || !b || !d) {
            std::fprintf(stderr, "run %d: %s never showed its window\n", i, !a ? "the program" : "the bare window");
            return 1;
        }
        if (i < 0) continue;
        appMs.push_back(a->ms);
        appMb.push_back(a->megabytes);
        bareMs.push_back(b->ms);
        bareMb.push_back(b->megabytes);
        drawnMs.push_back(d->ms);
        drawnMb.push_back(d->megabytes);
    }
    const bench::Figures t = bench::summarise(appMs), m = bench::summarise(appMb), bt = bench::summarise(bareMs),
                         bm = bench::summarise(bareMb), dt = bench::summarise(drawnMs), dm = bench::summarise(drawnMb);
    std::printf(
        "start -> window shown on its first frame   median %7.1f ms  p95 %7.1f ms | bare Qt window median %7.1f ms  p95 %7.1f ms  ratio "
        "%5.2f (target <= 1.4, n=%d)\n",
        t.median, t.p95, bt.median, bt.p95, t.median / bt.median, runs);
    std::printf(
        "resident memory at that moment             median %7.1f MB  max %7.1f MB | bare Qt window median %7.1f MB  max %7.1f MB  ratio "
        "%5.2f (target <= 1.4)\n",
        m.median, m.max, bm.median, bm.max, m.median / bm.median);
    std::printf(
        "  the bare window drawing its label off screen before it shows: median %7.1f ms, %7.1f MB (the program's ratios to it %5.2f "
        "and %5.2f)\n",
        dt.median, dm.median, t.median / dt.median, m.median / dm.median);
    return 0;
}
