#include "pseudo_random.h"

#include <QtGlobal>

namespace fw {

namespace {
std::uint64_t freshSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}
}  // namespace

PseudoRandom::PseudoRandom() : m_engine(freshSeed()) {}

PseudoRandom::PseudoRandom(std::uint64_t seed) : m_engine(seed) {}

double PseudoRandom::nextDouble() {
    // The top 53 bits as a fraction: never 1.0 (std::generate_canonical can round up to it).
    return static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
}

int PseudoRandom::nextInt(int n) {
    Q_ASSERT_X(n >= 1, "fw::PseudoRandom::nextInt", "n must be at least 1");
    if (n <= 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
}

}  // namespace fw
