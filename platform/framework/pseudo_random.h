#pragma once

#include "random.h"

#include <cstdint>
#include <random>

namespace fw {

// A 64-bit Mersenne Twister: seeded from std::random_device unless given a seed, for the
// pictures that must look the same at every frame (a seed per particle).
class PseudoRandom final : public Random {
public:
    PseudoRandom();
    explicit PseudoRandom(std::uint64_t seed);

    double nextDouble() override;
    int nextInt(int n) override;

private:
    std::mt19937_64 m_engine;
};

}  // namespace fw
