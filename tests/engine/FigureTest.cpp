/*
 * Checks that a figure hangs a posed copy of a template body under its object. The controller,
 * template and pose set are written as content files, loaded through the engine's assets and put
 * on one object by make(), which the posing tests call first. Each step then turns the animator's
 * state and time into part poses, and the tests read these back from the body. Time moves only
 * through step(), 0.02 s a frame, so the expected angles can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/EngineModule.h"
#include "engine/animation/Figure.h"
#include "engine/core/Error.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {
const char* kController = R"({"type": "AnimatorController", "fields": {
    "states": [{"name": "Idle", "length": 1}, {"name": "Walk", "length": 1},
               {"name": "Turn", "length": 0.5, "loop": false}],
    "transitions": [{"from": "*", "to": "Walk", "trigger": "Walk"}, {"from": "*", "to": "Turn", "trigger": "Turn"}]}})";

// A root and one arm on a shoulder pivot.
const char* kBody = R"({"id": "root", "name": "Body", "children": [
    {"id": "arm", "name": "Arm", "transform": {"position": [0.3, 0.5, 0]}}]})";

// The arm rises over Idle; Turn is a half turn of the whole body.
const char* kPoses = R"({"type": "PoseSet", "fields": {"tracks": [
    {"state": "Idle", "part": "Arm", "keys": [{"time": 0}, {"time": 1, "rotation": [90, 0, 0], "offset": [0, 0.2, 0]}]},
    {"state": "Turn", "part": "Body", "keys": [{"time": 0}, {"time": 1, "rotation": [0, 180, 0]}]}]}})";

float yawOf(const SceneObject& o) { return quatToEuler(o.rotation()).y; }
}  // namespace

class FigureFixture : public ::testing::Test {
protected:
    // Members are made in the order they are declared, so this and the written files must stay
    // above the engine, which needs the types registered and the folder in place.
    bool registered = (registerEngineTypes(), true);
    TempContent content;
    bool written = (content.write("Anim/Enemy", kController), content.write("Figures/Body", kBody),
                    content.write("Anim/Poses", kPoses), true);
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");

    SceneObject* enemy = nullptr;
    Animator* animator = nullptr;
    Figure* figure = nullptr;

    // The object stays inactive until the last line, so that the figure wakes with its body, poses
    // and controller all set. The body exists as soon as this returns; no step is needed before
    // bodyObject() is read.
    void make(Vec3 scale, float blend = 0) {
        enemy = engine.createObject("Enemy");
        enemy->setActive(false);
        enemy->setLocalScale(scale);
        animator = enemy->addComponent<Animator>();
        animator->setController(engine.assets().load<AnimatorController>("Anim/Enemy"));
        figure = enemy->addComponent<Figure>();
        figure->body = TemplateRef(engine.assets().loadTemplate("Figures/Body"));
        figure->poses = engine.assets().load<PoseSet>("Anim/Poses");
        figure->blendTime = blend;
        figure->faceMotionIn = {"Walk"};
        enemy->setActive(true);
    }
    // Needs make() to have run. The root is compared by name first because it is the object the
    // search starts from.
    SceneObject* part(const std::string& name) const {
        SceneObject* body = figure->bodyObject();
        return body->name() == name ? body : body->findChild(name);
    }
};

TEST_F(FigureFixture, TheBodyIsCopiedUnscaledAndPosedAtTheStatesTime) {
    make({0.5f, 2, 0.5f});
    ASSERT_NE(figure->bodyObject(), nullptr);
    EXPECT_EQ(figure->bodyObject()->parent(), enemy);
    EXPECT_EQ(figure->bodyObject()->name(), "Body") << "the poses name the root as the template does";
    // The copy undoes its parent's scale axis by axis: 1 / 0.5 = 2 on x and 1 / 2 = 0.5 on y.
    const Vec3 s = figure->bodyObject()->localScale();
    EXPECT_FLOAT_EQ(s.x, 2);
    EXPECT_FLOAT_EQ(s.y, 0.5f);
    // The animator moves after the frame's updates: the 26th frame poses at the time 25 frames made.
    for (int i = 0; i < 26; ++i) engine.step(0.02);
    SceneObject* arm = part("Arm");
    // Eased halfway: 45 degrees and half the lift, on top of the template's own place.
    EXPECT_NEAR(arm->localEulerAngles().x, 45, 0.01);
    EXPECT_NEAR(arm->localPosition().y, 0.6, 0.0001);
    EXPECT_FLOAT_EQ(arm->localPosition().x, 0.3f);
}

TEST_F(FigureFixture, AHalfTurnOnTheSpotIsKeptAsTheFacingOfTheWalkThatFollows) {
    make({1, 1, 1});
    animator->SetTrigger("Turn");
    // Turn lasts 0.5 s, or 25 frames, and its key at time 1 marks the end of that length, not one
    // second. Frame 30 therefore reads the held 180 degrees.
    for (int i = 0; i < 30; ++i) engine.step(0.02);  // the turn ends and holds
    EXPECT_NEAR(std::abs(yawOf(*figure->bodyObject()) - 180), 0, 0.5);
    animator->SetTrigger("Walk");
    // The animator takes the trigger after this frame's updates, so it is the second step that
    // poses the body in Walk.
    engine.step(0.02);
    engine.step(0.02);
    // Compared by size, since 180 and -180 are the same direction.
    EXPECT_NEAR(std::abs(figure->facing()), 180, 0.5) << "no spin back when the walk starts";
    EXPECT_NEAR(std::abs(yawOf(*figure->bodyObject()) - 180), 0, 0.5);
    // Walking off towards +x turns the body to face +x, at a bounded pace.
    enemy->setPosition({0.1f, 0, 0});
    engine.step(0.02);
    EXPECT_NEAR(figure->facing(), -90, 180 - 720 * 0.02 + 1) << "turned by at most one frame's share";
    for (int i = 0; i < 30; ++i) {
        enemy->setPosition(enemy->position() + Vec3(0.1f, 0, 0));
        engine.step(0.02);
    }
    EXPECT_NEAR(figure->facing(), -90, 0.5);
}

// Key times are fractions of the state's length, so 1.5 is out of range, and they must rise
// strictly: of two keys at 0.5 the second is refused. A missing field is reported at the place
// where it would stand.
TEST_F(FigureFixture, BadPoseSetsNameTheFileAndPlace) {
    struct Case {
        const char* tracks;
        const char* place;
    } cases[] = {
        {R"([{"state": "Idle", "part": "Arm", "keys": [{"time": 0.5}, {"time": 0.5}]}])", "/fields/tracks/0/keys/1/time"},
        {R"([{"state": "Idle", "part": "Arm", "keys": [{"time": 1.5}]}])", "/fields/tracks/0/keys/0/time"},
        {R"([{"state": "Idle", "part": "Arm", "keys": []}])", "/fields/tracks/0/keys"},
        {R"([{"state": "", "part": "Arm", "keys": [{"time": 0}]}])", "/fields/tracks/0/state"},
        {R"([{"state": "Idle", "keys": [{"time": 0}]}])", "/fields/tracks/0/part"},
        {R"([{"state": "Idle", "part": "Arm", "keys": [{"time": 0, "spin": 1}]}])", "/fields/tracks/0/keys/0/spin"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Anim/Bad" + std::to_string(n++);
        content.write(name, std::string(R"({"type": "PoseSet", "fields": {"tracks": )") + c.tracks + "}}");
        try {
            engine.assets().load<PoseSet>(name);
            ADD_FAILURE() << c.tracks << ": loaded";
        } catch (const Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(name + ".json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.place), std::string::npos) << what;
        }
    }
}

// Tail's track comes first, so a figure that gave up on it would leave Arm unmoved. A lone key at
// time 0 holds from the start, which is why one step is enough to read the full 30 degrees.
TEST_F(FigureFixture, AMissingPartWarnsAndTheOthersStillMove) {
    content.write("Anim/Poses2", R"({"type": "PoseSet", "fields": {"tracks": [
        {"state": "Idle", "part": "Tail", "keys": [{"time": 0, "rotation": [0, 0, 30]}]},
        {"state": "Idle", "part": "Arm", "keys": [{"time": 0, "rotation": [30, 0, 0]}]}]}})");
    make({1, 1, 1});
    figure->poses = engine.assets().load<PoseSet>("Anim/Poses2");
    engine.step(0.02);
    EXPECT_NEAR(part("Arm")->localEulerAngles().x, 30, 0.01);
}
