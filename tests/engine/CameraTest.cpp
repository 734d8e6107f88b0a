/*
 * Builds small scenes in code, steps a real engine in 0.02 s frames and checks where the main
 * Camera ends up. The fixture supplies a fresh engine, a scene and a helper that makes virtual
 * cameras. Tests change a virtual camera or start a shake, step, and then read the main camera's
 * position, field of view and followed target, because the new pose is expected there after the
 * step. The shake test measures displacement as main position minus followed position.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/EngineModule.h"
#include "engine/camera/Camera.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "tests/support/TempContent.h"

using namespace engine;

class CameraFixture : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the comma expression registers the types before
    // the engine is built, and the content folder exists before the engine is given its path.
    bool registered = (registerEngineTypes(), true);
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");

    // Call order matters to callers: among equal priorities the camera enabled last wins, so the
    // second one made here beats the first.
    VirtualCamera* virtualCamera(const std::string& name, int priority, Vec3 position, float fov) {
        SceneObject* o = engine.createObject(name);
        o->setPosition(position);
        auto* v = o->addComponent<VirtualCamera>();
        v->Priority = priority;
        v->fieldOfView = fov;
        return v;
    }
};

TEST_F(CameraFixture, TheMainCameraTakesTheHighestPriorityPoseAndFieldOfView) {
    VirtualCamera* aim = virtualCamera("Aim", 0, {0, 1, 0}, 40);
    VirtualCamera* overview = virtualCamera("Overview", 0, {0, 10, -5}, 60);
    overview->object().setLocalEulerAngles({30, 0, 0});
    Camera* main = engine.createObject("Main")->addComponent<Camera>();
    engine.step(0.02);
    EXPECT_EQ(main->following(), overview) << "equal priorities: the one enabled last";
    EXPECT_EQ(main->object().position(), Vec3(0, 10, -5));
    EXPECT_NEAR(main->object().eulerAngles().x, 30, 1e-3);
    EXPECT_FLOAT_EQ(main->fieldOfView, 60);

    // 1 beats Overview's 0, so the order of enabling no longer decides.
    aim->SetPriority(1);
    engine.step(0.02);
    EXPECT_EQ(main->following(), aim);
    EXPECT_EQ(main->object().position(), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(main->fieldOfView, 40);
    EXPECT_EQ(main->dumpState()["following"], "/Aim");

    aim->object().setPosition({2, 1, 0});
    engine.step(0.02);
    EXPECT_EQ(main->object().position(), Vec3(2, 1, 0)) << "it follows every frame";

    // Aim still has priority 1 here, yet Overview with 0 must win.
    aim->object().setActive(false);
    engine.step(0.02);
    EXPECT_EQ(main->following(), overview) << "a disabled camera is never live";
    aim->object().setActive(true);
    // Back to a tie at 0, so that the fresh enabling decides and not the priority.
    aim->SetPriority(0);
    engine.step(0.02);
    EXPECT_EQ(main->following(), aim) << "enabled again, it is now the latest of equals";
}

TEST_F(CameraFixture, WithNoVirtualCameraTheMainCameraStaysPut) {
    Camera* main = engine.createObject("Main")->addComponent<Camera>();
    VirtualCamera* v = virtualCamera("Gone", 5, {9, 9, 9}, 50);
    engine.destroy(&v->object());
    engine.step(0.02);  // followed once, then destroyed at the end of the frame
    // Away from the followed pose (9, 9, 9), so a camera still copying it would be caught.
    main->object().setPosition({1, 2, 3});
    engine.step(0.02);
    EXPECT_EQ(main->following(), nullptr);
    EXPECT_EQ(main->object().position(), Vec3(1, 2, 3));
    EXPECT_TRUE(main->dumpState()["following"].is_null());
}

// A shake moves the main camera across its view and not along it, the same way for the same seed,
// dies away in real time (a slowed clock does not stretch it), and leaves the pose as it was.
TEST_F(CameraFixture, AShakeOffsetsTheCameraAcrossItsViewAndDiesAwayInRealTime) {
    VirtualCamera* overview = virtualCamera("Overview", 0, {0, 10, -5}, 60);
    Camera* main = engine.createObject("Main")->addComponent<Camera>();
    auto* shaker = engine.createObject("Bomb")->addComponent<CameraShake>();
    shaker->amplitude = 0.3f;
    shaker->decay = 5;
    shaker->seed = 7;
    engine.step(0.02);
    // At a quarter speed, 120 steps are 2.4 s of real time but 0.6 s of scaled time.
    Time::setTimeScale(0.25);
    shaker->Shake();
    std::vector<Vec3> path;
    float largest = 0;
    for (int i = 0; i < 10; ++i) {
        engine.step(0.02);
        // Overview is not rotated, so its view runs along z and a shake may show in x and y.
        const Vec3 off = main->object().position() - overview->object().position();
        path.push_back(off);
        largest = std::max(largest, glm::length(off));
        EXPECT_NEAR(off.z, 0, 1e-5f) << "across the view only";
        EXPECT_LE(glm::length(off), 0.3f * 1.5f);
    }
    // Without this, a shake that never moved the camera would pass the checks in the loop.
    EXPECT_GT(largest, 0.05f);
    // Another shake with the same seed, started the same way, takes the same path.
    shaker->Shake();
    for (int i = 0; i < 120; ++i) engine.step(0.02);  // 2.4 s of real time: the first two are over
    shaker->Shake();
    for (std::size_t i = 0; i < path.size(); ++i) {
        engine.step(0.02);
        const Vec3 off = main->object().position() - overview->object().position();
        EXPECT_NEAR(glm::length(off - path[i]), 0, 1e-5f) << "step " << i;
    }
    for (int i = 0; i < 150; ++i) engine.step(0.02);
    EXPECT_EQ(main->object().position(), overview->object().position()) << "over after 3 s of real time";
    EXPECT_EQ(engine.subsystem<CameraSubsystem>()->shakes(), 0u);

    // With nothing to follow, the offset still comes off again.
    overview->setEnabled(false);
    // Taken after the following stops and before the shake starts, so it is the pose to return to.
    const Vec3 rest = main->object().position();
    shaker->Shake();
    engine.step(0.02);
    EXPECT_NE(main->object().position(), rest);
    for (int i = 0; i < 200; ++i) engine.step(0.02);
    // No followed pose is copied over the position here, so a small rounding error is allowed,
    // unlike the exact comparison above.
    EXPECT_NEAR(glm::length(main->object().position() - rest), 0, 1e-5f);
}
