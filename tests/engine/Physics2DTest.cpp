/*
 * Builds small 2D scenes in a real engine, advances them by fixed 0.02 s steps and checks where
 * bodies end up and which contact callbacks arrived. The fixture gives every object it makes a log
 * component, which turns callbacks into text lines that the tests count by exact wording. Objects
 * therefore need distinct names within a test, and shape changes are made before the first step.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/EngineModule.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

class ContactLog2D : public Component {
public:
    std::vector<std::string> seen;
    // Matches whole lines, so "enter Ground" does not count a "trigger enter Ground".
    int count(const std::string& line) const { return static_cast<int>(std::count(seen.begin(), seen.end(), line)); }
    // The normal is that of the latest enter; stays and exits leave it alone.
    void onCollisionEnter2D(const Collision2D& c) override { seen.push_back("enter " + c.gameObject->name()); normal = c.normal; }
    void onCollisionStay2D(const Collision2D& c) override { seen.push_back("stay " + c.gameObject->name()); }
    void onCollisionExit2D(const Collision2D& c) override { seen.push_back("exit " + c.gameObject->name()); }
    void onTriggerEnter2D(Collider2D& c) override { seen.push_back("trigger enter " + c.object().name()); }
    void onTriggerStay2D(Collider2D& c) override { seen.push_back("trigger stay " + c.object().name()); }
    void onTriggerExit2D(Collider2D& c) override { seen.push_back("trigger exit " + c.object().name()); }
    Vec2 normal{0};
};

struct Registered {
    Registered() { registerEngineTypes(); }
};

class Physics2D : public ::testing::Test {
protected:
    // Members are built in this order: types are registered before the engine exists, and the
    // content directory exists before the engine is given its path. Destruction runs in reverse,
    // so the engine goes before its directory.
    Registered registered;
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");

    // Without a body the object is a bare collider, used as ground or zone. A circle keeps its
    // default radius, since only the size is set here.
    SceneObject* make(const std::string& name, const Vec2& at, bool body, bool trigger = false,
                      Collider2DShape shape = Collider2DShape::Box, const Vec2& size = Vec2(1)) {
        SceneObject* o = engine.createObject(name);
        o->setPosition(Vec3(at, 0));
        if (body) o->addComponent<Body2D>();
        auto* c = o->addComponent<Collider2D>();
        c->shape = shape;
        c->size = size;
        c->isTrigger = trigger;
        o->addComponent<ContactLog2D>();
        return o;
    }
    // Dereferences unchecked, so the object must come from make().
    static ContactLog2D& log(SceneObject* o) { return *o->getComponent<ContactLog2D>(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step(0.02);
    }
};

TEST_F(Physics2D, ABallLandsAndLeavesWithAllThreePhases) {
    SceneObject* ground = make("Ground", Vec2(0, -0.5f), false, false, Collider2DShape::Box, Vec2(20, 1));
    SceneObject* ball = make("Ball", Vec2(0, 2), true, false, Collider2DShape::Circle);
    steps(100);
    // The ground's top is at -0.5 + 1/2 = 0, so a ball of radius 0.5 rests with its centre at 0.5.
    EXPECT_NEAR(ball->position().y, 0.5f, 0.05f);
    EXPECT_EQ(log(ball).count("enter Ground"), 1);
    EXPECT_EQ(log(ground).count("enter Ball"), 1);
    EXPECT_GT(log(ball).count("stay Ground"), 10);
    EXPECT_NEAR(log(ball).normal.y, 1.0f, 1e-3f) << "towards the receiver";
    ball->setPosition(Vec3(0, 10, 0));
    // A single step, so the exit must come on the first one after the move.
    steps(1);
    EXPECT_EQ(log(ball).count("exit Ground"), 1);
    EXPECT_EQ(log(ground).count("exit Ball"), 1);
}

TEST_F(Physics2D, TriggersReportADynamicBodyPassingThrough) {
    SceneObject* zone = make("Zone", Vec2(0, 0), false, true, Collider2DShape::Box, Vec2(4, 1));
    SceneObject* ball = make("Ball", Vec2(0, 3), true, false, Collider2DShape::Circle);
    ball->getComponent<Collider2D>()->radius = 0.25f;
    // The zone spans y -0.5 to 0.5; with radius 0.25 the ball enters near 0.75 and is out below
    // -0.75.
    steps(80);
    EXPECT_EQ(log(zone).count("trigger enter Ball"), 1);
    EXPECT_GT(log(zone).count("trigger stay Ball"), 0);
    EXPECT_EQ(log(zone).count("trigger exit Ball"), 1);
    EXPECT_LT(ball->position().y, -1.0f) << "a trigger holds nothing up";
    EXPECT_FLOAT_EQ(ball->position().z, 0.0f);
}

// A body asleep on the ground falls once the ground moves away, loses its collider or goes.
enum class GroundGoes { Moved, ColliderOff, Destroyed };
class Physics2DGround : public Physics2D, public ::testing::WithParamInterface<GroundGoes> {};

TEST_P(Physics2DGround, ABodyAsleepOnItFallsWhenItGoes) {
    SceneObject* ground = make("Ground", Vec2(0, -0.5f), false, false, Collider2DShape::Box, Vec2(4, 1));
    SceneObject* crate = make("Crate", Vec2(0, 0.5f), true);
    steps(200);
    // Stops here if the crate still moves, as a fall would then say nothing about waking a
    // sleeping body.
    ASSERT_EQ(crate->getComponent<Body2D>()->velocity(), Vec2(0)) << "the crate must be at rest first";
    switch (GetParam()) {
        case GroundGoes::Moved: ground->setPosition(Vec3(0, -20, 0)); break;
        case GroundGoes::ColliderOff: ground->getComponent<Collider2D>()->setEnabled(false); break;
        case GroundGoes::Destroyed: engine.destroy(ground); break;
    }
    // Half a second, in which the crate must drop more than 1 unit, from 0.5 to below -0.5.
    steps(25);
    EXPECT_LT(crate->position().y, -0.5f) << "left in the air";
}
// Test names must be unique, and the last branch names any other value "Destroyed", so a new
// enumerator needs its own branch.
INSTANTIATE_TEST_SUITE_P(Each, Physics2DGround, ::testing::Values(GroundGoes::Moved, GroundGoes::ColliderOff, GroundGoes::Destroyed),
                         [](const auto& i) {
                             return i.param == GroundGoes::Moved ? "Moved" : i.param == GroundGoes::ColliderOff ? "ColliderOff" : "Destroyed";
                         });

}  // namespace
