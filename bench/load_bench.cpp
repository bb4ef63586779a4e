// The money load: simulated players and one administrator on one store for a fixed
// time, then every balance checked against the acknowledged operations.
//
//   load_bench [--store LOCATION] [--players N] [--seconds S]
//   (default: a fresh SQLite file, 200 players, 60 s; a postgresql:// URI names an empty database)

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "money_load.h"
#include "store_backend.h"
#include "temp_dir.h"

int main(int argc, char** argv) {
    std::string location;
    int players = 200, seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--store") == 0) location = argv[i + 1];
        if (std::strcmp(argv[i], "--players") == 0) players = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    }
    TempDir dir;
    if (location.empty()) location = dir.file("load.db").string();
    auto r = runMoneyLoad(location, players, std::chrono::seconds(seconds));
    const bench::Figures latency = bench::summarise(r.latencyMs);
    std::printf(
        "%s, %d players + 1 administrator, %.1f s: %ld operations (%.0f/s), median %.2f ms, p95 %.2f ms, "
        "%ld deposits approved, %ld transactions gave up, %ld errors, sums %s (%ld mismatches)\n",
        cloud::isServerLocation(location) ? "PostgreSQL" : "SQLite", players, r.seconds, r.operations,
        static_cast<double>(r.operations) / r.seconds, latency.median, latency.p95, r.depositsApproved, r.refused, r.errors,
        r.mismatches == 0 ? "exact" : "WRONG", r.mismatches);
    return r.mismatches == 0 && r.errors == 0 ? 0 : 1;
}
