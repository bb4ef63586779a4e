/*
 * A test source that installs itself on construction, remembering the source it replaced, and
 * reinstalls that source on destruction; draws pop queued values front first.
 */
#include "scripted_random.h"

#include <QtGlobal>

namespace fw {

ScriptedRandom::ScriptedRandom() : m_previous(Random::install(this)) {}

ScriptedRandom::~ScriptedRandom() { Random::install(m_previous); }

ScriptedRandom &ScriptedRandom::reals(std::initializer_list<double> values) {
    for (double v : values) {
        // The negated test also rejects NaN, which fails both comparisons.
        if (!(v >= 0 && v < 1)) qFatal("fw::ScriptedRandom: scripted real %g is outside [0, 1)", v);
        m_reals.push_back(v);
    }
    return *this;
}

ScriptedRandom &ScriptedRandom::ints(std::initializer_list<int> values) {
    m_ints.insert(m_ints.end(), values);
    return *this;
}

double ScriptedRandom::nextDouble() {
    if (m_reals.empty()) qFatal("fw::ScriptedRandom: nextDouble() called with no scripted real left");
    const double v = m_reals.front();
    m_reals.pop_front();
    return v;
}

int ScriptedRandom::nextInt(int n) {
    if (m_ints.empty()) qFatal("fw::ScriptedRandom: nextInt(%d) called with no scripted integer left", n);
    const int v = m_ints.front();
    m_ints.pop_front();
    // The range is known only at the draw, so a scripted 3 for nextInt(2) is consumed and then
    // fails here.
    if (v < 0 || v >= n) qFatal("fw::ScriptedRandom: scripted integer %d is outside [0, %d)", v, n);
    return v;
}

}  // namespace fw
