/*
 * Holds the process-wide random source: an installed pointer wins, otherwise a function-local
 * PseudoRandom, built on first use, answers.
 */
#include "random.h"

#include "pseudo_random.h"

namespace fw {

namespace {
Random *installed = nullptr;

Random &defaultSource() {
    static PseudoRandom source;
    return source;
}
}  // namespace

Random &Random::instance() { return installed ? *installed : defaultSource(); }

Random *Random::install(Random *source) {
    Random *previous = installed;
    installed = source;
    return previous;
}

}  // namespace fw
