/*
 * Checks how a main camera picks one virtual camera and takes over its pose and field of view. The
 * fixture builds an engine with one scene; the tests change priorities, activity or lifetime, call
 * step so that the choice is made again, and then read the result from the main camera.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/EngineModule.h"
#include "engine/camera/Camera.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

class CameraFixture : public ::testing::Test {
protected:
    // Members initialise in the order they are declared: the types are registered and the content
    // folder exists before the engine is built, and the scene reference needs the engine.
    // Reordering them breaks that chain.
    bool registered = (registerEngineTypes(), true);
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");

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

    // 1 beats overview's 0, so the order of enabling no longer matters.
    aim->SetPriority(1);
    engine.step(0.02);
    EXPECT_EQ(main->following(), aim);
    EXPECT_EQ(main->object().position(), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(main->fieldOfView, 40);
    EXPECT_EQ(main->dumpState()["following"], "/Aim");

    aim->object().setPosition({2, 1, 0});
    engine.step(0.02);
    EXPECT_EQ(main->object().position(), Vec3(2, 1, 0)) << "it follows every frame";

    aim->object().setActive(false);
    engine.step(0.02);
    EXPECT_EQ(main->following(), overview) << "a disabled camera is never live";
    aim->object().setActive(true);
    // Back at 0 the two tie; aim was created first but enabled last, so it wins.
    aim->SetPriority(0);
    engine.step(0.02);
    EXPECT_EQ(main->following(), aim) << "enabled again, it is now the latest of equals";
}

TEST_F(CameraFixture, WithNoVirtualCameraTheMainCameraStaysPut) {
    Camera* main = engine.createObject("Main")->addComponent<Camera>();
    VirtualCamera* v = virtualCamera("Gone", 5, {9, 9, 9}, 50);
    engine.destroy(&v->object());
    engine.step(0.02);  // followed once, then destroyed at the end of the frame
    // A camera still following would be pulled back to (9, 9, 9), so keeping (1, 2, 3) shows that
    // the link is gone.
    main->object().setPosition({1, 2, 3});
    engine.step(0.02);
    EXPECT_EQ(main->following(), nullptr);
    EXPECT_EQ(main->object().position(), Vec3(1, 2, 3));
    EXPECT_TRUE(main->dumpState()["following"].is_null());
}
