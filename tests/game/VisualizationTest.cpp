#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "engine/vars/SharedVariable.h"
#include "game/GameModule.h"
#include "game/gameplay/Visualization.h"
#include "tests/support/TempContent.h"

using engine::PointerEvent;
using engine::Vec3;
using game::Visualization;

class VisualizationTest : public ::testing::Test {
protected:
    // The two flags exist for their initialisers: members are built in order, so the types are
    // registered and the variable files written before the engine opens the folder. Moving the
    // engine above them would break that.
    bool registered = (game::registerGameModule(), true);
    TempContent content;
    bool written = (writeVariables(), true);
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");

    void writeVariables() const {
        // A degree per axis unit (60 per 60 units); yaw within [-30, 30], pitch within [-10, 20].
        for (auto [name, value] : {std::pair{"Sensitivity", 60.0}, {"MinX", -30.0}, {"MaxX", 30.0}, {"MinY", -10.0},
                                   {"MaxY", 20.0}})
            content.write(std::string("Vars/") + name,
                          R"({"type": "SharedFloat", "fields": {"initialValue": )" + std::to_string(value) + "}}");
        content.write("Vars/Playing", R"({"type": "SharedBool", "fields": {"initialValue": true}})");
    }
    template <class T>
    T* var(const std::string& name) {
        return engine.assets().load<T>("Vars/" + name);
    }
    Visualization* make(int priority, float defaultYaw = 5, float defaultPitch = 2) {
        engine::SceneObject* o = engine.createObject("Aim");
        o->addComponent<engine::VirtualCamera>()->Priority = priority;
        auto* v = o->addComponent<Visualization>();
        v->RotationSensitivity = var<engine::SharedFloat>("Sensitivity");
        v->minAngleX = var<engine::SharedFloat>("MinX");
        v->maxAngleX = var<engine::SharedFloat>("MaxX");
        v->minAngleY = var<engine::SharedFloat>("MinY");
        v->maxAngleY = var<engine::SharedFloat>("MaxY");
        v->playing = var<engine::SharedBool>("Playing");
        v->defaultRotationX = defaultYaw;
        v->defaultRotationY = defaultPitch;
        o->setLocalEulerAngles({0, 90, 0});
        return v;
    }
    void pointer(PointerEvent::Kind kind, float x, float y) {
        engine.subsystem<engine::InputSubsystem>()->push({kind, {x, y}});
    }
    // Euler angles (pitch about x, yaw about y), for comparisons that do not care about 360.
    static void expectAngles(const engine::SceneObject& o, float pitch, float yaw) {
        const engine::Quat expected = engine::eulerToQuat({pitch, yaw, 0});
        EXPECT_NEAR(std::abs(glm::dot(o.rotation(), expected)), 1.0f, 1e-5f)
            << "rotation is " << o.eulerAngles().x << ", " << o.eulerAngles().y << "; expected " << pitch << ", " << yaw;
    }
};

TEST_F(VisualizationTest, ADragTurnsWithinLimitsOneFrameLate) {
    Visualization* v = make(1);
    engine.step(0.1);  // start
    pointer(PointerEvent::Kind::Down, 500, 500);
    engine.step(0.1);
    expectAngles(v->object(), 2, 5);  // the first frame of a press shows the defaults
    EXPECT_FLOAT_EQ(v->xRotateValue(), 5) << "landing is not movement";

    pointer(PointerEvent::Kind::Move, 600, 480);  // Mouse X 10, Mouse Y -2 this frame
    engine.step(0.1);
    expectAngles(v->object(), 2, 5);  // still last frame's angles
    // Degrees are axis times sensitivity times frame time: 10 * 10 * 0.1 = 10, added to 5. Pitch
    // subtracts its share: 2 - (-2 * 10 * 0.1) = 4.
    EXPECT_FLOAT_EQ(v->xRotateValue(), 15);
    EXPECT_FLOAT_EQ(v->yRotateValue(), 4) << "moving down tilts down";
    engine.step(0.1);
    expectAngles(v->object(), 4, 15);

    pointer(PointerEvent::Kind::Move, 1000, 1000);  // far past both limits
    engine.step(0.1);
    // The move of 400 and 520 gives axes of 40 and 52: yaw 15 + 40 = 55 is cut to 30, pitch 4 - 52
    // = -48 to -10.
    EXPECT_FLOAT_EQ(v->xRotateValue(), 30);
    EXPECT_FLOAT_EQ(v->yRotateValue(), -10);

    pointer(PointerEvent::Kind::Up, 1000, 1000);
    engine.step(0.1);
    expectAngles(v->object(), 4, 15);  // released: the last update waits for the next press
}

TEST_F(VisualizationTest, NothingTurnsUnlessPlayingWithPriorityOneAndThePointerHeld) {
    struct Case {
        const char* name;
        int priority;
        bool playing;
        bool held;
    } cases[] = {{"not playing", 1, false, true}, {"priority 0", 0, true, true}, {"priority 2", 2, true, true},
                 {"pointer up", 1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each row, because the loaded variable is shared and would keep the first row's
        // false. Each row breaks one condition and leaves the others met.
        var<engine::SharedBool>("Playing")->SetValue(c.playing);
        Visualization* v = make(c.priority);
        engine.step(0.1);
        if (c.held) pointer(PointerEvent::Kind::Down, 100, 100);
        pointer(PointerEvent::Kind::Move, 300, 300);
        engine.step(0.1);
        pointer(PointerEvent::Kind::Move, 400, 400);
        engine.step(0.1);
        EXPECT_FLOAT_EQ(v->xRotateValue(), 5);
        expectAngles(v->object(), 0, 90);
        pointer(PointerEvent::Kind::Up, 400, 400);
        engine.step(0.1);
        engine.destroy(&v->object());
    }
}

TEST_F(VisualizationTest, DefaultsOutsideTheLimitsAreClampedAtTheFirstUpdate) {
    Visualization* v = make(1, 80, -50);
    engine.step(0.1);
    pointer(PointerEvent::Kind::Down, 100, 100);
    engine.step(0.1);
    // The press frame shows the raw defaults and then clamps the stored values, so the limits
    // appear on the object a frame later.
    expectAngles(v->object(), -50, 80);
    EXPECT_FLOAT_EQ(v->xRotateValue(), 30);
    EXPECT_FLOAT_EQ(v->yRotateValue(), -10);
}

TEST_F(VisualizationTest, AMinimumAboveTheMaximumGivesTheMaximumUnlessBelowTheMinimum) {
    var<engine::SharedFloat>("MinX")->SetValue(10);
    var<engine::SharedFloat>("MaxX")->SetValue(-10);
    Visualization* v = make(1, 0);
    engine.step(0.1);
    pointer(PointerEvent::Kind::Down, 100, 100);
    engine.step(0.1);
    EXPECT_FLOAT_EQ(v->xRotateValue(), 10) << "0 is below the minimum 10";
    // The move of 100 adds 10 degrees to the stored 10. The minimum is tested first, and a value
    // that passes it is then held to the maximum.
    pointer(PointerEvent::Kind::Move, 200, 100);
    engine.step(0.1);
    EXPECT_FLOAT_EQ(v->xRotateValue(), -10) << "20 is not below 10, so it becomes the maximum";
}

TEST_F(VisualizationTest, WithTheTimeScaleAtZeroTheAnglesHold) {
    Visualization* v = make(1);
    engine.step(0.1);
    engine::Time::setTimeScale(0);
    pointer(PointerEvent::Kind::Down, 100, 100);
    pointer(PointerEvent::Kind::Move, 300, 300);
    engine.step(0.1);
    pointer(PointerEvent::Kind::Move, 500, 500);
    engine.step(0.1);
    EXPECT_FLOAT_EQ(v->xRotateValue(), 5);
    EXPECT_FLOAT_EQ(v->yRotateValue(), 2);
    // The scale is static and outlives this engine, so it is put back for later tests. The checks
    // above are EXPECTs, which do not return early and skip this.
    engine::Time::setTimeScale(1);
}

// One drag of 200 px right and 200 px down, cut into equal moves over frames of the given steps,
// must end at the same angles whatever the frame rate: the view turns by the drag's length.
TEST_F(VisualizationTest, TheSameDragTurnsTheSameAngleAtAnyFrameRate) {
    struct Case {
        const char* name;
        std::vector<double> steps;
    } cases[] = {{"30 fps", std::vector<double>(8, 1.0 / 30)},
                 {"60 fps", std::vector<double>(16, 1.0 / 60)},
                 {"120 fps", std::vector<double>(32, 1.0 / 120)},
                 {"uneven", {0.004, 0.05, 1.0 / 60, 0.1, 0.008, 0.033, 0.002, 0.02}}};
    // The shipped look's sensitivity: at 0.1 axis units per pixel a 200 px drag is 20 axis units,
    // 20 * 50 / 60 degrees at every step, what it is at 60 fps.
    var<engine::SharedFloat>("Sensitivity")->SetValue(50);
    for (const char* limit : {"MinX", "MinY"}) var<engine::SharedFloat>(limit)->SetValue(-60);
    for (const char* limit : {"MaxX", "MaxY"}) var<engine::SharedFloat>(limit)->SetValue(60);  // out of the way
    const float expected = 200 * engine::InputSubsystem::kAxisPerPixel * 50 / 60.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Visualization* v = make(1, 0, 0);
        engine.step(c.steps[0]);  // start
        pointer(PointerEvent::Kind::Down, 100, 500);
        engine.step(c.steps[0]);
        const float n = static_cast<float>(c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const float done = static_cast<float>(i + 1) / n;
            pointer(PointerEvent::Kind::Move, 100 + 200 * done, 500 - 200 * done);
            engine.step(c.steps[i]);
        }
        std::printf("a 200 px drag at %s turns the yaw %.2f and the pitch %.2f degrees\n", c.name,
                    v->xRotateValue(), v->yRotateValue());
        EXPECT_NEAR(v->xRotateValue(), expected, 1e-3f);
        EXPECT_NEAR(v->yRotateValue(), expected, 1e-3f) << "a drag down tilts down";
        pointer(PointerEvent::Kind::Up, 300, 300);
        engine.step(c.steps[0]);
        engine.destroy(&v->object());
    }
}

// The overview keeps the nearest enemy within reach: it waits while the front is near, slides
// after it as the front is cleared (never faster than its speed), never goes back behind its
// start, and holds where it is once no enemy is left.
TEST_F(VisualizationTest, TheOverviewFollowsTheFrontAsItIsCleared) {
    engine::SceneObject* cam = engine.createObject("Overview");
    cam->setPosition({0, 9, -7});
    auto* framing = cam->addComponent<game::OverviewFraming>();
    framing->frontDistance = 10;
    framing->followSpeed = 5;
    framing->easing = 100;  // at the speed limit all the way
    auto enemy = [&](float z) {
        engine::SceneObject* e = engine.createObject("Enemy");
        e->setTag("enemy");
        e->setPosition({0, 1, z});
        return e;
    };
    engine::SceneObject* near = enemy(2);
    engine::SceneObject* far = enemy(30);
    enemy(31)->setActive(false);  // an inactive one does not count
    engine.step(0.02);
    EXPECT_FLOAT_EQ(cam->position().z, -7) << "the front (2) is within 10 of the start: stay";
    engine.destroy(near);
    engine.step(0.02);
    engine.step(0.1);
    EXPECT_NEAR(cam->position().z, -7 + 5 * 0.1, 1e-4) << "slides at the speed limit";
    for (int i = 0; i < 200; ++i) engine.step(0.05);
    EXPECT_NEAR(cam->position().z, 20, 1e-4) << "the front (30) 10 ahead";
    EXPECT_FLOAT_EQ(cam->position().y, 9);
    far->setPosition({0, 1, -40});  // knocked far back: the camera stops at its start
    for (int i = 0; i < 200; ++i) engine.step(0.05);
    EXPECT_NEAR(cam->position().z, -7, 1e-4);
    far->setPosition({0, 1, 25});
    for (int i = 0; i < 200; ++i) engine.step(0.05);
    engine.destroy(far);
    for (int i = 0; i < 100; ++i) engine.step(0.05);
    EXPECT_NEAR(cam->position().z, 15, 1e-4) << "with no enemy left the view holds";
}
