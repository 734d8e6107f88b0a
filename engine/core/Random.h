#pragma once
#include <cstdint>

namespace engine {

// A small, fast generator (xoshiro128**) whose sequence is the same on every platform and
// standard library, so that a seeded headless run repeats exactly.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0x5eed) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint32_t next();
    // [0, 1)
    float unit();
    // [min, max), an empty range gives min
    int range(int min, int maxExclusive);
    // [min, max], both ends included
    float range(float min, float max);

private:
    std::uint32_t s_[4]{};
};

// The engine's shared generator, seeded by the runner (--seed).
class Random {
public:
    static void seed(std::uint64_t s);
    static int range(int min, int maxExclusive) { return shared().range(min, maxExclusive); }
    static float range(float min, float max) { return shared().range(min, max); }
    static float value() { return shared().range(0.0f, 1.0f); }
    static RandomGenerator& shared();
    // A seed for a generator that code makes of its own (each shuffle has one). Drawn from a
    // second stream that seed() sets as well: such generators repeat from run to run with the
    // engine's seed, and making one never shifts what the shared generator draws next.
    static std::uint64_t nextSeed();
};

}  // namespace engine
