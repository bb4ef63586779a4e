#pragma once

// What every benchmark shares: clocks, medians and percentiles, the process's own
// costs (memory, CPU, wake-ups) and one way to print a figure next to its limit.
// A limit is either a target or the bare minimum doing the same work measured in
// the same run; the ratio to it is printed too.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <dirent.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using SteadyClock = std::chrono::steady_clock;

inline std::int64_t monotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now().time_since_epoch()).count();
}

inline double msSince(SteadyClock::time_point t0) { return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count(); }

template <class F>
double millisecondsOf(F&& f) {
    const auto t0 = SteadyClock::now();
    f();
    return msSince(t0);
}

template <class F>
std::vector<double> samplesOf(int n, F&& f) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) ms.push_back(millisecondsOf(f));
    return ms;
}

struct Figures {
    double median = 0, p95 = 0, max = 0;
    std::size_t n = 0;
};

inline Figures summarise(std::vector<double> samples) {
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
    return {at(0.5), at(0.95), samples.back(), samples.size()};
}

// One line: the figure, and its limit measured in the same run with the ratio.
inline void report(const char* what, const std::vector<double>& ms, const std::vector<double>& limitMs, const char* target = "") {
    const Figures f = summarise(ms), l = summarise(limitMs);
    std::printf("%-46s median %8.3f ms  p95 %8.3f ms  (n=%zu) | bare minimum median %8.3f ms  p95 %8.3f ms  ratio %5.2f %s\n", what,
                f.median, f.p95, f.n, l.median, l.p95, l.median > 0 ? f.median / l.median : 0.0, target);
    std::fflush(stdout);
}

// One line: the figure against a fixed target.
inline void reportTarget(const char* what, const std::vector<double>& ms, const char* target) {
    const Figures f = summarise(ms);
    std::printf("%-46s median %8.3f ms  p95 %8.3f ms  max %8.3f ms  (n=%zu) | target %s\n", what, f.median, f.p95, f.max, f.n, target);
    std::fflush(stdout);
}

inline void reportValue(const char* what, double value, const char* unit, double limit, const char* limitWhat) {
    std::printf("%-46s %10.2f %s | %s %10.2f %s  ratio %5.2f\n", what, value, unit, limitWhat, limit, unit,
                limit > 0 ? value / limit : 0.0);
    std::fflush(stdout);
}

// Resident memory of this process, or of another one by its /proc name (its pid).
inline long residentKilobytes(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// CPU time of the whole process (all threads), in milliseconds.
inline double cpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU time of the calling thread, in milliseconds.
inline double threadCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// How often the process's threads have been woken: the sum of their context switches.
inline long wakeUps() {
    long total = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    total += std::atol(line.c_str() + line.find(':') + 1);
        }
        closedir(d);
    }
    return total;
}

// Runs the event loop, sleeping in it, until finish() is called or the time is up.
class LoopWaiter {
public:
    void finish() {
        loop_.quit();
        done_ = true;
    }
    bool wait(int timeoutMs) {
        if (done_) return true;
        QTimer::singleShot(timeoutMs, &loop_, [this] { loop_.quit(); });
        loop_.exec();
        return done_;
    }

private:
    QEventLoop loop_;
    bool done_ = false;
};

// Runs the event loop, sleeping in it, until `done` holds; false after the timeout.
// `done` is looked at after every batch of events and at least every millisecond.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 600000) {
    const auto t0 = SteadyClock::now();
    QTimer tick;
    tick.start(1);
    while (!done()) {
        if (msSince(t0) > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop (sleeping in it) for `ms` milliseconds.
inline void idleFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, [&] { loop.quit(); });
    loop.exec();
}

}  // namespace bench
