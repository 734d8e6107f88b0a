#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

using namespace engine;

TEST(Math, EulerRoundTripsAndAppliesZThenXThenY) {
    for (Vec3 e : {Vec3(0), Vec3(30, 0, 0), Vec3(0, 45, 0), Vec3(10, 20, 30), Vec3(300, 120, 250)}) {
        Vec3 back = quatToEuler(eulerToQuat(e));
        Quat a = eulerToQuat(e), b = eulerToQuat(back);
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << e.x << "," << e.y << "," << e.z;
    }
    // Roll first, then pitch, then yaw: forward (0,0,1) pitched down 90 then yawed 90 points down.
    Vec3 f = eulerToQuat({90, 90, 0}) * Vec3(0, 0, 1);
    EXPECT_NEAR(f.y, -1.0f, 1e-5f);
    // Roll leaves forward alone; yaw 90 turns forward to +X.
    Vec3 g = eulerToQuat({0, 90, 45}) * Vec3(0, 0, 1);
    EXPECT_NEAR(g.x, 1.0f, 1e-5f);
}

TEST(Random, SeededSequencesRepeatAndRangesHold) {
    RandomGenerator a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        auto x = a.next();
        EXPECT_EQ(x, b.next());
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
    for (int i = 0; i < 1000; ++i) {
        int v = a.range(-3, 4);
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 4);
        float f = a.range(0.0f, 2.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_EQ(a.range(5, 5), 5);
}

// The game's own shortest formatter against the standard library's where it has one (libstdc++):
// the same decimal for every float tried, so asWritten gives the same delays on every build.
TEST(Math, ShortestTextMatchesToCharsAndReadsBack) {
    std::vector<float> values = {0.1f, 0.02f, 0.05f, 0.015f, 0.08f, 0.06f, 0.35f, 0.9f, 1.5f, 1.0f / 60.0f,
                                 1e-45f, 1.17549435e-38f, 3.40282347e38f, 123456789.0f, 16777216.0f, 0.3f, 2.5f};
    // Beside every power of two the gap below is half the gap above: the nearest decimal can miss.
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity())}) values.push_back(v);
    }
    std::uint32_t bits = 12345;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;  // every exponent and mantissa, finite ones kept
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    int mismatches = 0;
    for (float v : values) {
        char ours[48], theirs[48];
        ours[shortestText(v, ours, sizeof ours)] = 0;
        const auto end = std::to_chars(theirs, theirs + sizeof theirs, v);
        *end.ptr = 0;
        ASSERT_EQ(std::strtof(ours, nullptr), v) << ours;
        if (std::string(ours) != theirs && ++mismatches < 10)
            ADD_FAILURE() << "float bits " << std::hex << std::bit_cast<std::uint32_t>(v) << ": " << ours << " vs "
                          << theirs;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(asWritten(0.1f), 0.1);
    EXPECT_EQ(asWritten(-0.02f), -0.02);
    EXPECT_EQ(asWritten(1.0f / 60.0f), 0.016666668);
    // Asked again, and after values that share its slot of the table of recent answers, the same.
    for (int round = 0; round < 2; ++round)
        for (std::uint32_t step = 0; step < 256; ++step) {
            const float v = std::bit_cast<float>(std::bit_cast<std::uint32_t>(0.1f) + step * 64);
            char text[48];
            shortestText(v, text, sizeof text);
            EXPECT_EQ(asWritten(v), std::strtod(text, nullptr)) << text;
        }
    EXPECT_EQ(asWritten(0.1f), 0.1);
}
