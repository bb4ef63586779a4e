#pragma once

#include "random.h"

#include <deque>
#include <initializer_list>

namespace fw {

// A random source for tests that hands out queued values in order: reals for nextDouble(),
// integers for nextInt(). It installs itself as the process-wide instance while it lives.
// A draw with nothing queued, or a queued integer outside [0, n), ends the process with a
// message naming the draw: a test must never pass on a draw it did not plan.
class ScriptedRandom final : public Random {
public:
    ScriptedRandom();
    ~ScriptedRandom() override;
    ScriptedRandom(const ScriptedRandom &) = delete;
    ScriptedRandom &operator=(const ScriptedRandom &) = delete;

    ScriptedRandom &reals(std::initializer_list<double> values);
    ScriptedRandom &ints(std::initializer_list<int> values);

    double nextDouble() override;
    int nextInt(int n) override;

    int realsLeft() const { return static_cast<int>(m_reals.size()); }
    int intsLeft() const { return static_cast<int>(m_ints.size()); }

private:
    std::deque<double> m_reals;
    std::deque<int> m_ints;
    Random *m_previous;
};

}  // namespace fw
