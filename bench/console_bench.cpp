// The maintenance console's listing of a collection of player documents with a short
// game history each: its time and its peak memory, next to the database's own client
// reading the same rows in the same run (sqlite3 for the embedded store, psql for a
// server), and its peak memory again for four times the documents, which is the same
// when the listing streams. Both programs write to /dev/null. Run it from scripts/bench.
//
//   console_bench [--docs N] [--samples N] [--store postgresql://...]
//        (default: fresh SQLite files; a URI names an empty database on a server)
//   console_bench --fill LOCATION COLLECTION N   (internal: fills a store)
//
// The stores are filled by a process of its own, so that this one stays small.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "store_backend.h"
#include "temp_dir.h"

extern char** environ;

using namespace cloud;
using namespace bench;

namespace {

Map playerOf(int i) {
    Array history;
    for (int g = 0; g < 12; ++g)
        history.push_back(Value(Map{{"gameId", Value("game" + std::to_string(i * 12 + g))},
                                    {"gameName", Value(g % 2 ? "WinGo" : "Spin Wheel")},
                                    {"isWin", Value(g % 3 == 0)},
                                    {"betAmount", Value(10.0 * (g + 1))},
                                    {"winAmount", Value(g % 3 == 0 ? 20.0 * (g + 1) : 0.0)},
                                    {"timestamp", Value("2026-12-16T05:31:" + std::to_string(10 + g) + ".123456")}}));
    return {{"username", Value("Player " + std::to_string(i))},
            {"email", Value("player" + std::to_string(i) + "@example.com")},
            {"walletBalance", Value(static_cast<double>(i % 5000) + 0.5)},
            {"depositRequest", Value(0.0)},
            {"withdrawalRequest", Value(0.0)},
            {"userRole", Value("user")},
            {"gameHistory", Value(std::move(history))}};
}

void fill(Database& db, const std::string& collection, int docs) {
    constexpr int kBatch = 1000;
    for (int start = 0; start < docs; start += kBatch) {
        std::vector<Write> writes;
        for (int i = start; i < std::min(docs, start + kBatch); ++i)
            writes.push_back(Write::set({collection, "player" + std::to_string(i)}, playerOf(i)));
        db.commit(writes);
    }
}

struct Run {
    double ms = 0;
    double cpuMs = 0;  // user and system time
    long peakKilobytes = 0;
    int exitCode = -1;
};

// The peak resident memory of a running process (VmHWM), or 0 once it has ended.
long peakOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Starts the program with its output to /dev/null and waits for it: wall time and peak
// memory. The peak is read from the running program every millisecond: what wait4 tells
// of a program started by this one begins at this one's own peak (the pages they shared
// until it started its program), which is larger than a listing's.
Run runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Run r;
    const auto t0 = SteadyClock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        for (;;) {
            rusage usage{};
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done != 0) {
                if (done == pid) r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                r.cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
                break;
            }
            r.peakKilobytes = std::max(r.peakKilobytes, peakOf(pid));
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
        r.ms = msSince(t0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

struct Measured {
    std::vector<double> ms, cpuMs;
    long peakKilobytes = 0;
};

Measured measure(int samples, const std::vector<std::string>& args) {
    Measured f;
    for (int i = 0; i < samples; ++i) {
        const Run r = runProgram(args);
        if (r.exitCode != 0) {
            std::fprintf(stderr, "console_bench: %s exited with %d\n", args.front().c_str(), r.exitCode);
            std::exit(1);
        }
        f.ms.push_back(r.ms);
        f.cpuMs.push_back(r.cpuMs);
        f.peakKilobytes = std::max(f.peakKilobytes, r.peakKilobytes);
    }
    return f;
}

// The listing at `docs` and at four times as many, each next to the client's own reading
// of the same rows; `small` and `large` are the store and the collection to list.
void benchListing(const std::vector<std::string>& small, const std::vector<std::string>& large, int docs, int samples,
                  const std::vector<std::string>& client, const std::vector<std::string>& largeClient) {
    auto console = [](const std::vector<std::string>& what) {
        return std::vector<std::string>{ZORVANTA_DB_PATH, "--store", what[0], "list", what[1]};
    };
    const Measured listed = measure(samples, console(small));
    const Measured bare = measure(samples, client);
    char label[96];
    std::snprintf(label, sizeof label, "zorvanta-db list, %d documents", docs);
    report(label, listed.ms, bare.ms, "(target <= 2)");
    report("  its CPU time (user and system)", listed.cpuMs, bare.cpuMs);
    std::snprintf(label, sizeof label, "  its peak memory, %d documents", docs);
    reportValue(label, static_cast<double>(listed.peakKilobytes) / 1024.0, "MB", static_cast<double>(bare.peakKilobytes) / 1024.0,
                "client's");
    const Measured listed4 = measure(std::max(1, samples / 2), console(large));
    const Measured bare4 = measure(std::max(1, samples / 2), largeClient);
    std::snprintf(label, sizeof label, "zorvanta-db list, %d documents", docs * 4);
    report(label, listed4.ms, bare4.ms, "(target <= 2)");
    report("  its CPU time (user and system)", listed4.cpuMs, bare4.cpuMs);
    std::snprintf(label, sizeof label, "  its peak memory, %d documents", docs * 4);
    reportValue(label, static_cast<double>(listed4.peakKilobytes) / 1024.0, "MB", static_cast<double>(listed.peakKilobytes) / 1024.0,
                "at a quarter (flat: ratio ~1)");
}

}  // namespace

// Fills the store at `location` in a process of its own.
void fillElsewhere(const char* self, const std::string& location, const std::string& collection, int docs) {
    const Run r = runProgram({self, "--fill", location, collection, std::to_string(docs)});
    if (r.exitCode != 0) {
        std::fprintf(stderr, "console_bench: filling %s failed\n", location.c_str());
        std::exit(1);
    }
}

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--fill") == 0) {
        fill(openStore(argv[2])->database(), argv[3], std::atoi(argv[4]));
        return 0;
    }
    int docs = 10000, samples = 10;
    std::string server;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--docs") == 0) docs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--samples") == 0) samples = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--store") == 0) server = argv[i + 1];
    }
    TempDir dir;
    if (server.empty()) {
        // Two files, so that each listing reads a file of its own size.
        const std::string small = dir.file("small.db").string(), large = dir.file("large.db").string();
        fillElsewhere(argv[0], small, "users", docs);
        fillElsewhere(argv[0], large, "users", docs * 4);
        const char* rows = "SELECT id, data FROM documents WHERE collection = 'users' ORDER BY id";
        std::printf("(embedded store; bare minimum: sqlite3 reading the same rows)\n");
        benchListing({small, "users"}, {large, "users"}, docs, samples, {"sqlite3", "-readonly", small, rows},
                     {"sqlite3", "-readonly", large, rows});
        return 0;
    }
    fillElsewhere(argv[0], server, "users", docs);
    fillElsewhere(argv[0], server, "more", docs * 4);
    std::printf("(server store; bare minimum: psql reading the same rows)\n");
    auto rows = [&](const char* collection) {
        return std::vector<std::string>{
            "psql", server, "-qAtc",
            std::string("SELECT id, data FROM zorvanta.documents WHERE collection = '") + collection + "' ORDER BY id"};
    };
    benchListing({server, "users"}, {server, "more"}, docs, samples, rows("users"), rows("more"));
    return 0;
}
