#include <gtest/gtest.h>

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
