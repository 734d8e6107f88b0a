/*
 * Produces repeatable random numbers from 128 bits of state and maps them onto integer and float
 * ranges. Two separate streams live here, one for ordinary draws and one for handing out seeds,
 * and seeding sets both from one number.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void RandomGenerator::reseed(std::uint64_t seed) {
    // Each call advances seed itself, so a and b differ and together fill all four state words.
    std::uint64_t a = splitmix(seed), b = splitmix(seed);
    s_[0] = static_cast<std::uint32_t>(a);
    s_[1] = static_cast<std::uint32_t>(a >> 32);
    s_[2] = static_cast<std::uint32_t>(b);
    s_[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint32_t RandomGenerator::next() {
    const std::uint32_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

float RandomGenerator::unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

int RandomGenerator::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened before subtracting, since the span of two ints can exceed an int. With min 5,
    // maxExclusive 15 and a draw of 0x80000000, span is 10, pick is 5 and the result 10.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Lemire's multiply-shift keeps the draw unbiased enough for game use without a loop.
    const std::uint64_t pick = (static_cast<std::uint64_t>(next()) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(pick));
}

float RandomGenerator::range(float min, float max) {
    // 24 bits over [0, 2^24] inclusive so that max itself can come out.
    const float t = static_cast<float>(next() % 16777217u) * (1.0f / 16777216.0f);
    return min + (max - min) * t;
}

RandomGenerator& Random::shared() {
    static RandomGenerator g;
    return g;
}

namespace {
// Starts from the complement of the default seed, so an unseeded run matches one seeded with
// 0x5eed.
RandomGenerator& seedStream() {
    static RandomGenerator g(~std::uint64_t{0x5eed});
    return g;
}
}  // namespace

void Random::seed(std::uint64_t s) {
    shared().reseed(s);
    // Another starting point of the same seed, so the two streams never line up.
    seedStream().reseed(~s);
}

std::uint64_t Random::nextSeed() {
    const std::uint64_t high = seedStream().next(), low = seedStream().next();
    return (high << 32) | low;
}

}  // namespace engine
