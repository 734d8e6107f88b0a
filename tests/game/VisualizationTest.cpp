/*
 * Checks the component that turns an aiming camera as the pointer is dragged. The fixture writes
 * the sensitivity, the limits and the playing flag as shared variables, makes the component on a
 * camera object and pushes pointer events into the input subsystem; each step then runs one frame.
 * Tests compare two things that differ by a frame: the rotation of the object, and the stored yaw
 * and pitch that the next held frame will show.
 */
#include <gtest/gtest.h>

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
        // 10 degrees per second per axis unit; yaw within [-30, 30], pitch within [-10, 20].
        for (auto [name, value] : {std::pair{"Sensitivity", 10.0}, {"MinX", -30.0}, {"MaxX", 30.0}, {"MinY", -10.0},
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
        // Differs from the default yaw and pitch, so a test can tell an object that was left alone
        // from one turned to its defaults.
        o->setLocalEulerAngles({0, 90, 0});
        return v;
    }
    void pointer(PointerEvent::Kind kind, float x, float y) {
        engine.subsystem<engine::InputSubsystem>()->push({kind, {x, y}});
    }
    // Euler angles (pitch about x, yaw about y), for comparisons that do not care about 360.
    static void expectAngles(const engine::SceneObject& o, float pitch, float yaw) {
        const engine::Quat expected = engine::eulerToQuat({pitch, yaw, 0});
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // product is the cosine of half the angle between the two, so 1e-5 allows about half a
        // degree.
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
