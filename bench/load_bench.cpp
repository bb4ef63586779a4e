// The money load: simulated players and one administrator on one store for a fixed
// time, then every balance checked against the acknowledged operations.
//
//   load_bench [--store LOCATION] [--programs URI] [--players N] [--seconds S]
//   (default: a fresh SQLite file, 200 players, 60 s; a postgresql:// URI names an empty database,
//   which --store sets up as its owner role; with --programs the players and the administrator
//   connect there as the programs' role and sign in, each to an account of its own)

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "money_load.h"
#include "store_backend.h"
#include "temp_dir.h"

int main(int argc, char** argv) {
    std::string location, programs;
    int players = 200, seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--store") == 0) location = argv[i + 1];
        if (std::strcmp(argv[i], "--programs") == 0) programs = argv[i + 1];
        if (std::strcmp(argv[i], "--players") == 0) players = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    }
    TempDir dir;
    if (location.empty()) location = dir.file("load.db").string();
    auto r = runMoneyLoad(location, players, std::chrono::seconds(seconds), programs);
    const bench::Figures latency = bench::summarise(r.latencyMs);
    std::printf(
        "%s%s, %d players + 1 administrator (%ld admitted), %.1f s: %ld operations (%.0f/s), median %.2f ms, p95 %.2f ms, "
        "%ld deposits approved, %ld transactions gave up, %ld errors, sums %s (%ld mismatches)\n",
        cloud::isServerLocation(location) ? "PostgreSQL" : "SQLite", programs.empty() ? "" : " (the programs' role, signed in)", players,
        r.admitted, r.seconds, r.operations, static_cast<double>(r.operations) / r.seconds, latency.median, latency.p95, r.depositsApproved,
        r.refused, r.errors, r.mismatches == 0 ? "exact" : "WRONG", r.mismatches);
    return r.mismatches == 0 && r.errors == 0 ? 0 : 1;
}
