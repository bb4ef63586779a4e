#pragma once

namespace fw {

// The source of every random draw in app code. The process-wide instance is an unseeded
// PseudoRandom; a test installs a ScriptedRandom to fix the outcomes.
class Random {
public:
    virtual ~Random() = default;

    // Uniform in [0, 1).
    virtual double nextDouble() = 0;
    // Uniform in [0, n); n must be at least 1.
    virtual int nextInt(int n) = 0;
    // A fair coin.
    bool nextBool() { return nextInt(2) == 1; }

    static Random &instance();
    // Makes `source` the process-wide instance (null restores the default) and returns the
    // one it replaces. The caller keeps ownership.
    static Random *install(Random *source);
};

}  // namespace fw
