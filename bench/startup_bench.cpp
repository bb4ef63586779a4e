// Time from process start to the window being shown on the engine's first frame,
// and resident memory then: the real program, copied beside a data folder that
// holds the module to measure.
//
//   startup_bench PROGRAM MODULE [RUNS]

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "child_process.h"
#include "temp_dir.h"

namespace {

long long monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}


}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench PROGRAM MODULE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 20;
    TempDir dir;
    const auto program = dir.path() / "zorvanta";
    std::filesystem::copy_file(argv[1], program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir.path() / "data");
    std::filesystem::copy_file(argv[2], dir.path() / "data" / "app.so");

    std::vector<double> ms, rss;
    for (int i = 0; i < runs; ++i) {
        const long long started = monotonicMicros();
        ChildProcess p({program.string()}, ChildProcess::Options{"", false, {"ZORVANTA_STORE=" + (dir.path() / "store.db").string()}});
        long long visible = 0;
        long kb = 0;
        while (auto line = p.readLine()) {
            if (std::sscanf(line->c_str(), "visible %lld rss_kb %ld", &visible, &kb) == 2) break;
        }
        p.wait();
        if (!visible) {
            std::fprintf(stderr, "run %d: the window was never shown\n", i);
            return 1;
        }
        ms.push_back(static_cast<double>(visible - started) / 1000.0);
        rss.push_back(static_cast<double>(kb) / 1024.0);
    }
    const bench::Figures t = bench::summarise(ms), m = bench::summarise(rss);
    std::printf("process start -> first frame shown   median %7.1f ms   p95 %7.1f ms   (n=%d)\n", t.median, t.p95, runs);
    std::printf("resident memory at that moment       median %7.1f MB   max %7.1f MB\n", m.median, m.max);
    return 0;
}
