#include <gtest/gtest.h>

#include <map>

#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "engine/EngineModule.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/physics3d/PhysicsWorld.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// Writes down every contact notification its object receives, as "<phase> <other object>".
class ContactLog : public Component {
public:
    std::vector<std::string> seen;
    int count(const std::string& line) const { return static_cast<int>(std::count(seen.begin(), seen.end(), line)); }
    void onCollisionEnter(const Collision& c) override { seen.push_back("enter " + c.gameObject->name()); last = c; }
    void onCollisionStay(const Collision& c) override { seen.push_back("stay " + c.gameObject->name()); }
    void onCollisionExit(const Collision& c) override { seen.push_back("exit " + c.gameObject->name()); }
    void onTriggerEnter(Collider& c) override { seen.push_back("trigger enter " + c.object().name()); }
    void onTriggerStay(Collider& c) override { seen.push_back("trigger stay " + c.object().name()); }
    void onTriggerExit(Collider& c) override { seen.push_back("trigger exit " + c.object().name()); }
    Collision last;
};

struct Registered {
    Registered() { registerEngineTypes(); }
};

class Physics3D : public ::testing::Test {
protected:
    Registered registered;
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");

    enum class Kind { None, Dynamic, Kinematic };
    SceneObject* make(const std::string& name, const Vec3& at, Kind kind, ColliderShape shape = ColliderShape::Box,
                      bool trigger = false, const Vec3& size = Vec3(1)) {
        SceneObject* o = engine.createObject(name);
        o->setPosition(at);
        if (kind != Kind::None) {
            auto* b = o->addComponent<Body>();
            b->isKinematic = kind == Kind::Kinematic;
            b->useGravity = false;
        }
        auto* c = o->addComponent<Collider>();
        c->shape = shape;
        c->size = size;
        c->isTrigger = trigger;
        o->addComponent<ContactLog>();
        return o;
    }
    // A floor `floorWidth` wide and `n` falling crates in a row along x, 3 apart from `firstX`,
    // each just above it.
    std::vector<SceneObject*> crateRow(int n, float firstX, float floorWidth) {
        make("Floor", Vec3(0, -0.5f, 0), Kind::None, ColliderShape::Box, false, Vec3(floorWidth, 1, 20));
        std::vector<SceneObject*> row;
        for (int i = 0; i < n; ++i) {
            row.push_back(make("Crate" + std::to_string(i), Vec3(firstX + 3.0f * static_cast<float>(i), 0.6f, 0), Kind::Dynamic));
            row.back()->getComponent<Body>()->useGravity = true;
        }
        return row;
    }
    static ContactLog& log(SceneObject* o) { return *o->getComponent<ContactLog>(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step(0.02);
    }
};

TEST_F(Physics3D, AFallingBodyLandsOnTheFloorAndBothSidesHearEveryPhase) {
    SceneObject* floor = make("Floor", Vec3(0, -0.5f, 0), Kind::None, ColliderShape::Box, false, Vec3(20, 1, 20));
    SceneObject* box = make("Crate", Vec3(0, 3, 0), Kind::Dynamic);
    box->getComponent<Body>()->useGravity = true;
    box->getComponent<Body>()->setEnabled(false);
    box->getComponent<Body>()->setEnabled(true);
    steps(100);
    EXPECT_NEAR(box->position().y, 0.5f, 0.05f) << "resting on the floor";
    EXPECT_EQ(log(box).count("enter Floor"), 1);
    EXPECT_EQ(log(floor).count("enter Crate"), 1);
    EXPECT_GT(log(box).count("stay Floor"), 10);
    EXPECT_NEAR(log(box).last.normal.y, 1.0f, 1e-3f) << "the normal points from the floor to the crate";

    box->setPosition(Vec3(0, 10, 0));  // moved by code: the world follows at the next step
    box->getComponent<Body>()->useGravity = false;
    steps(2);
    EXPECT_EQ(log(box).count("exit Floor"), 1);
    EXPECT_EQ(log(floor).count("exit Crate"), 1);
    EXPECT_GT(box->position().y, 9.0f);
}

// A trigger contact ends on the step its shapes part, also when every other pair stands and the
// broad phase still pairs the two (their boxes still meet).
TEST_F(Physics3D, ATriggerContactEndsWhenItsShapesPartWhileTheirBoxesStillMeet) {
    make("Floor", Vec3(0, -0.5f, 0), Kind::None, ColliderShape::Box, false, Vec3(20, 1, 20));
    SceneObject* crate = make("Crate", Vec3(0, 0.5f, 0), Kind::Dynamic);
    crate->getComponent<Body>()->useGravity = true;
    SceneObject* zone = make("Zone", Vec3(0, 0.5f, 0), Kind::None, ColliderShape::Sphere, true);
    steps(5);
    ASSERT_EQ(log(crate).count("trigger enter Zone"), 1);
    zone->setPosition(Vec3(0.9f, 1.45f, 0.9f));  // 0.72 from the crate's corner, its radius 0.5
    steps(3);
    EXPECT_EQ(log(crate).count("trigger exit Zone"), 1);
    EXPECT_EQ(log(crate).count("exit Floor"), 0);
}

TEST_F(Physics3D, StayArrivesOncePerPhysicsStep) {
    make("Zone", Vec3(0), Kind::None, ColliderShape::Box, true, Vec3(4));
    SceneObject* k = make("Mover", Vec3(0), Kind::Kinematic, ColliderShape::Sphere);
    steps(6);  // one step per frame at this dt: enter, then five stays
    EXPECT_EQ(log(k).count("trigger enter Zone"), 1);
    EXPECT_EQ(log(k).count("trigger stay Zone"), 5);
}

// A settled pile: one crate lifted away ends its contact while its neighbours keep hearing a stay
// every step, before, during and after, and it starts a fresh one when it is back.
TEST_F(Physics3D, OneCrateLeavingARestingRowEndsOnlyItsOwnContact) {
    std::vector<SceneObject*> row = crateRow(3, -3.0f, 20);
    steps(20);
    auto stays = [&](int i) { return log(row[static_cast<std::size_t>(i)]).count("stay Floor"); };
    const int before0 = stays(0), before2 = stays(2);
    row[1]->setPosition(Vec3(0, 5, 0));
    steps(2);
    EXPECT_EQ(log(row[1]).count("exit Floor"), 1);
    EXPECT_EQ(stays(0), before0 + 2);
    EXPECT_EQ(stays(2), before2 + 2);
    steps(60);
    EXPECT_EQ(log(row[1]).count("enter Floor"), 2) << "a fresh contact once it has fallen back";
    EXPECT_EQ(stays(0), before0 + 62);
    EXPECT_EQ(stays(2), before2 + 62);
    EXPECT_EQ(PhysicsWorld::find()->dump()["contacts"], 3);
}

// Where the last stay of each contact its object heard was, by the other party.
class StayPoints : public Component {
public:
    std::map<std::string, Vec3> at;
    void onCollisionStay(const Collision& c) override { at[c.gameObject->name()] = c.point; }
};

// A step's fresh contact reaches the entry of its own pair: in a row of crates sliding over a
// floor, each crate hears a point under itself, also after the list's entries moved (the front
// crate's collider switched off) and after a resting crate's collider was built again (grown).
TEST_F(Physics3D, EachSlidingCrateHearsItsOwnPointAsTheRowChanges) {
    std::vector<SceneObject*> row = crateRow(4, -4.5f, 40);
    for (SceneObject* crate : row) crate->addComponent<StayPoints>();
    steps(20);
    auto slide = [&](int n, std::size_t from) {
        for (int s = 0; s < n; ++s) {
            for (std::size_t i = from; i < row.size(); ++i) row[i]->getComponent<Body>()->setVelocity(Vec3(1, 0, 0));
            steps(1);
            for (std::size_t i = from; i < row.size(); ++i) {
                auto& at = row[i]->getComponent<StayPoints>()->at;
                ASSERT_TRUE(at.count("Floor")) << row[i]->name();
                EXPECT_NEAR(at["Floor"].x, row[i]->position().x, 0.75f) << row[i]->name() << " after " << s + 1 << " steps";
                at.clear();
            }
        }
    };
    slide(3, 0);
    row[0]->getComponent<Collider>()->setEnabled(false);
    slide(3, 1);
    row[2]->setLocalScale(Vec3(1.2f));
    slide(3, 1);
    EXPECT_EQ(PhysicsWorld::find()->dump()["contacts"], 3);
    EXPECT_EQ(log(row[2]).count("exit Floor"), 0) << "grown where it rests, its contact goes on";
}

// A log that can stop hearing resting contacts.
class PickyLog : public ContactLog {
public:
    void stopHearingStays() { setListening(CollisionStay, false); }
};

// Contacts reach the components that listen: one that joins mid-contact hears the next step, one
// that stops hearing stays hears nothing more of them but still hears the end.
TEST_F(Physics3D, AContactReachesTheComponentsThatListen) {
    make("Floor", Vec3(0, -0.5f, 0), Kind::None, ColliderShape::Box, false, Vec3(20, 1, 20));
    SceneObject* crate = make("Crate", Vec3(0, 0.6f, 0), Kind::Dynamic);
    crate->getComponent<Body>()->useGravity = true;
    steps(20);
    ASSERT_GT(log(crate).count("stay Floor"), 0);
    auto* picky = crate->addComponent<PickyLog>();
    steps(3);
    EXPECT_EQ(picky->count("stay Floor"), 3);
    const int before = log(crate).count("stay Floor");
    picky->stopHearingStays();
    steps(3);
    EXPECT_EQ(picky->count("stay Floor"), 3);
    EXPECT_EQ(log(crate).count("stay Floor"), before + 3) << "the others still hear every step";
    crate->setPosition(Vec3(0, 10, 0));
    crate->getComponent<Body>()->useGravity = false;
    steps(2);
    EXPECT_EQ(picky->count("exit Floor"), 1);
}

// A hook that switches a collider off mid-delivery: the collider hears nothing more of that step,
// its pairs leave the world's list at once, and switched on again it starts a fresh contact.
class SwitchesOffOnStay : public Component {
public:
    Collider* target = nullptr;
    void onCollisionStay(const Collision& c) override {
        if (target && c.collider == target) {
            target->setEnabled(false);
            target = nullptr;
        }
    }
};

TEST_F(Physics3D, AColliderSwitchedOffByAHookLeavesTheContactsAtOnce) {
    SceneObject* floor = make("Floor", Vec3(0, -0.5f, 0), Kind::None, ColliderShape::Box, false, Vec3(20, 1, 20));
    SceneObject* a = make("A", Vec3(-2, 0.6f, 0), Kind::Dynamic);
    SceneObject* b = make("B", Vec3(2, 0.6f, 0), Kind::Dynamic);
    a->getComponent<Body>()->useGravity = true;
    b->getComponent<Body>()->useGravity = true;
    steps(20);
    ASSERT_EQ(PhysicsWorld::find()->dump()["contacts"], 2);
    auto* off = floor->addComponent<SwitchesOffOnStay>();
    off->target = a->getComponent<Collider>();
    const int aStays = log(a).count("stay Floor");
    steps(1);  // the floor hears A's stay first (it joined first) and switches A's collider off
    EXPECT_EQ(log(a).count("stay Floor"), aStays) << "heard after its collider went";
    EXPECT_EQ(PhysicsWorld::find()->dump()["contacts"], 1);
    EXPECT_EQ(log(a).count("exit Floor"), 0);
    a->getComponent<Collider>()->setEnabled(true);
    steps(3);
    EXPECT_EQ(log(a).count("enter Floor"), 2) << "a fresh contact once it is back";
    EXPECT_EQ(PhysicsWorld::find()->dump()["contacts"], 2);
}

// Which pairs report, for two overlapping colliders: a solid contact needs a dynamic body on one
// side; a trigger contact needs a body of any kind on one side.
TEST_F(Physics3D, PairRules) {
    struct Case {
        Kind a;
        bool aTrigger;
        Kind b;
        bool bTrigger;
        bool reports;
    };
    const Case cases[] = {
        {Kind::Dynamic, false, Kind::None, false, true},      {Kind::Dynamic, false, Kind::Dynamic, false, true},
        {Kind::Dynamic, false, Kind::Kinematic, false, true}, {Kind::Kinematic, false, Kind::None, false, false},
        {Kind::Kinematic, false, Kind::Kinematic, false, false}, {Kind::None, false, Kind::None, false, false},
        {Kind::Kinematic, false, Kind::None, true, true},     {Kind::Kinematic, true, Kind::None, false, true},
        {Kind::Kinematic, true, Kind::Kinematic, false, true}, {Kind::Dynamic, false, Kind::None, true, true},
        {Kind::None, true, Kind::None, false, false},         {Kind::None, true, Kind::None, true, false},
    };
    int i = 0;
    for (auto& c : cases) {
        const float x = static_cast<float>(i++) * 10;
        SceneObject* a = make("A", Vec3(x, 0, 0), c.a, ColliderShape::Box, c.aTrigger);
        SceneObject* b = make("B", Vec3(x + 0.5f, 0, 0), c.b, ColliderShape::Box, c.bTrigger);
        steps(1);
        const bool heard = !log(a).seen.empty() && !log(b).seen.empty();
        EXPECT_EQ(heard, c.reports) << "case " << i - 1;
        engine.destroy(a);
        engine.destroy(b);
        steps(1);
    }
}

TEST_F(Physics3D, ASmallFastColliderDoesNotPassAThinOne) {
    // A kinematic pellet moved by its transform 3 units per step through a 2 cm trigger...
    SceneObject* plate = make("Plate", Vec3(0, 0, 5), Kind::None, ColliderShape::Box, true, Vec3(4, 4, 0.02f));
    SceneObject* pellet = make("Pellet", Vec3(0), Kind::Kinematic, ColliderShape::Sphere);
    pellet->getComponent<Collider>()->radius = 0.05f;
    pellet->getComponent<Body>()->setEnabled(false);
    pellet->getComponent<Body>()->setEnabled(true);
    steps(1);
    for (int i = 1; i <= 4; ++i) {
        pellet->setPosition(Vec3(0, 0, 3.0f * static_cast<float>(i)));
        steps(1);
    }
    EXPECT_EQ(log(plate).count("trigger enter Pellet"), 1);
    EXPECT_EQ(log(plate).count("trigger exit Pellet"), 1);

    // ...and a dynamic one at 300 units per second against a thin solid wall.
    SceneObject* wall = make("Wall", Vec3(20, 0, 5), Kind::None, ColliderShape::Box, false, Vec3(4, 4, 0.02f));
    SceneObject* shot = make("Shot", Vec3(20, 0, 0), Kind::Dynamic, ColliderShape::Sphere);
    shot->getComponent<Collider>()->radius = 0.05f;
    shot->getComponent<Body>()->setVelocity(Vec3(0, 0, 300));
    shot->getComponent<Body>()->setEnabled(false);
    shot->getComponent<Body>()->setEnabled(true);
    steps(5);
    EXPECT_GE(log(wall).count("enter Shot"), 1);
    EXPECT_LT(shot->position().z, 5.0f) << "stopped at the wall, not behind it";
}

TEST_F(Physics3D, RaycastReturnsTheFirstHitAtAnyDistance) {
    make("Near", Vec3(0, 0, 10), Kind::None);
    make("Far", Vec3(0, 0, 20), Kind::None);
    make("VeryFar", Vec3(5000, 0, 0), Kind::None);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.gameObject()->name(), "Near");
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(1, 0, 0), hit));
    EXPECT_EQ(hit.gameObject()->name(), "VeryFar");
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 1, 0), hit));
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, 5.0f)) << "a limited ray stops short";
    SceneObject* pellet = make("Pellet", Vec3(0, 0, 4), Kind::Kinematic, ColliderShape::Sphere);
    pellet->getComponent<Collider>()->ignoreRaycast = true;
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.gameObject()->name(), "Near") << "passes through a collider left out of ray casts";
    EXPECT_EQ(Physics::OverlapSphere(Vec3(0, 0, 4), 0.1f).size(), 1u) << "which overlaps still find";

    // A collider moved by code is found where its transform says, before any step.
    engine.createObject("x");
    scene.roots()[0]->setPosition(Vec3(0, 8, 0));
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 1, 0), hit));
    EXPECT_EQ(hit.gameObject()->name(), "Near");
}

// The step passes by colliders and bodies whose chain of transforms has not changed; a change
// anywhere up the chain, or a move to another parent and then of that parent, must still reach
// them.
TEST_F(Physics3D, AColliderFollowsEveryChangeUpItsChain) {
    for (const auto& [kind, x] : {std::pair{Kind::None, 0.0f}, std::pair{Kind::Kinematic, 100.0f}}) {
        SCOPED_TRACE(kind == Kind::None ? "a collider alone" : "a kinematic body");
        SceneObject* top = engine.createObject("Top");
        top->setPosition(Vec3(x, 0, 0));
        SceneObject* middle = engine.createObject("Middle");
        middle->setParent(top, false);
        SceneObject* wall = make("Wall", Vec3(0, 0, 10), kind);
        wall->setParent(middle, false);
        SceneObject* other = engine.createObject("Other");
        other->setPosition(Vec3(x, 0, 30));
        RaycastHit hit;
        auto distanceAhead = [&] {
            steps(1);
            return Physics::Raycast(Vec3(x, 0, 0), Vec3(0, 0, 1), hit) ? hit.distance : -1.0f;
        };
        EXPECT_NEAR(distanceAhead(), 9.5f, 1e-3f);
        top->setPosition(Vec3(x, 0, 5));
        EXPECT_NEAR(distanceAhead(), 14.5f, 1e-3f) << "the grandparent moved";
        middle->setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
        EXPECT_LT(distanceAhead(), 0) << "the parent turned the wall off the ray";
        middle->setLocalRotation(Quat(1, 0, 0, 0));
        wall->setParent(other, false);
        EXPECT_NEAR(distanceAhead(), 39.5f, 1e-3f) << "moved to another parent, same local pose";
        steps(3);
        EXPECT_NEAR(distanceAhead(), 39.5f, 1e-3f) << "and stays there while nothing moves";
        other->setPosition(Vec3(x, 0, 40));
        // (Bullet's ray test against a box is good to about a hundredth at this range.)
        EXPECT_NEAR(distanceAhead(), 49.5f, 0.02f) << "its new parent moved";
    }
}

// Colliders of one size share one Bullet shape; resizing one leaves the others as they were.
TEST_F(Physics3D, CollidersOfOneSizeStayApartWhenOneIsResized) {
    SceneObject* a = make("A", Vec3(-3, 0, 10), Kind::None);
    make("B", Vec3(3, 0, 10), Kind::None);
    steps(1);
    a->setLocalScale(Vec3(4));
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(-3, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f) << "A grew";
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f) << "B did not";
}

TEST_F(Physics3D, OverlapSphereFindsEveryColliderInReach) {
    make("A", Vec3(2, 0, 0), Kind::Dynamic);
    make("B", Vec3(0, 0, -2.5f), Kind::None, ColliderShape::Box, true);
    make("C", Vec3(0, 4, 0), Kind::Kinematic, ColliderShape::Sphere);
    make("Out", Vec3(0, 0, 3.6f), Kind::None);
    std::vector<std::string> names;
    for (Collider* c : Physics::OverlapSphere(Vec3(0), 3.0f)) names.push_back(c->object().name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0), 0).empty());
}

TEST_F(Physics3D, ExplosionForceFallsOffWithDistanceAndLifts) {
    SceneObject* nearBox = make("Near", Vec3(1, 0, 0), Kind::Dynamic);
    SceneObject* farBox = make("Far", Vec3(0, 0, 3), Kind::Dynamic);
    SceneObject* outBox = make("Out", Vec3(-6, 0, 0), Kind::Dynamic);
    steps(1);
    for (SceneObject* o : {nearBox, farBox, outBox})
        o->getComponent<Body>()->addExplosionForce(100, Vec3(0), 5, 3, ForceMode::Impulse);
    const Vec3 vn = nearBox->getComponent<Body>()->velocity();
    const Vec3 vf = farBox->getComponent<Body>()->velocity();
    EXPECT_GT(vn.x, 0);
    EXPECT_GT(vn.y, 0) << "the upward modifier lifts";
    EXPECT_GT(vf.z, 0);
    EXPECT_GT(glm::length(vn), glm::length(vf)) << "nearer is pushed harder";
    // 100 * (1 - 1/5) = 80 along (1, 3, 0) normalised, on 1 kg.
    EXPECT_NEAR(glm::length(vn), 80.0f, 1e-3f);
    EXPECT_EQ(outBox->getComponent<Body>()->velocity(), Vec3(0));
}

// An impulse at a point: the same push as at the centre, and a turn about the arm between them;
// a frozen body takes the push and stays unturned.
TEST_F(Physics3D, AForceAtAPointPushesAndTurnsTheBody) {
    SceneObject* free = make("Free", Vec3(0), Kind::Dynamic);
    SceneObject* frozen = make("Frozen", Vec3(5, 0, 0), Kind::Dynamic);
    frozen->getComponent<Body>()->freezeRotation = true;
    steps(1);
    // 2 kg-m/s along +z, applied 0.5 above the centre: 2 m/s on 1 kg, turning about +x.
    free->getComponent<Body>()->addForceAtPosition(Vec3(0, 0, 2), Vec3(0, 0.5f, 0), ForceMode::Impulse);
    frozen->getComponent<Body>()->addForceAtPosition(Vec3(0, 0, 2), Vec3(5, 0.5f, 0), ForceMode::Impulse);
    EXPECT_NEAR(free->getComponent<Body>()->velocity().z, 2.0f, 1e-4f);
    EXPECT_GT(free->getComponent<Body>()->angularVelocity().x, 1.0f) << "the top goes forward";
    EXPECT_NEAR(frozen->getComponent<Body>()->velocity().z, 2.0f, 1e-4f);
    EXPECT_EQ(frozen->getComponent<Body>()->angularVelocity(), Vec3(0));
    // At the centre it only pushes.
    SceneObject* central = make("Central", Vec3(-5, 0, 0), Kind::Dynamic);
    steps(1);
    central->getComponent<Body>()->addForceAtPosition(Vec3(0, 0, 2), Vec3(-5, 0, 0), ForceMode::VelocityChange);
    EXPECT_NEAR(central->getComponent<Body>()->velocity().z, 2.0f, 1e-4f);
    EXPECT_NEAR(glm::length(central->getComponent<Body>()->angularVelocity()), 0.0f, 1e-5f);
}

TEST_F(Physics3D, KinematicBodiesFollowTheirTransformAndDynamicOnesWriteItBack) {
    SceneObject* k = make("K", Vec3(0), Kind::Kinematic);
    SceneObject* d = make("D", Vec3(10, 0, 0), Kind::Dynamic);
    d->getComponent<Body>()->setVelocity(Vec3(0, 0, 5));
    steps(50);
    EXPECT_NEAR(d->position().z, 5.0f, 0.05f);
    k->setPosition(Vec3(0, 0, 3));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 3), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.gameObject(), k);
    const nlohmann::json dumped = d->getComponent<Body>()->dumpState();
    EXPECT_NEAR(dumped["velocity"][2].get<float>(), 5.0f, 1e-3f);
    // Moved by code on every step, a kinematic body moves at the speed of its moves, which is
    // what it hands on to what it pushes.
    for (int i = 1; i <= 5; ++i) {
        k->setPosition(Vec3(0.1f * static_cast<float>(i), 0, 3));
        steps(1);
    }
    EXPECT_NEAR(k->getComponent<Body>()->velocity().x, 5.0f, 0.01f);
}

TEST_F(Physics3D, DisabledCollidersLeaveTheWorldAndCanComeBack) {
    SceneObject* a = make("A", Vec3(0, 0, 5), Kind::None);
    RaycastHit hit;
    a->setActive(false);
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    a->setActive(true);
    EXPECT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    engine.destroy(a);
    steps(1);
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
}

// An id kept past its component names nothing, even once a new body has its place in the world's
// arrays.
TEST_F(Physics3D, AStaleIdIsRefused) {
    SceneObject* a = make("A", Vec3(0), Kind::Dynamic);
    steps(1);
    PhysicsWorld& w = *PhysicsWorld::find();
    const BodyId gone = a->getComponent<Body>()->id();
    const ShapeId goneShape = a->getComponent<Collider>()->id();
    ASSERT_NE(w.rigidBody(gone), nullptr);
    engine.destroy(a);
    steps(1);
    SceneObject* b = make("B", Vec3(0, 5, 0), Kind::Dynamic);
    steps(1);
    const BodyId fresh = b->getComponent<Body>()->id();
    EXPECT_EQ(fresh.index, gone.index) << "the new body is meant to take the freed place";
    EXPECT_NE(fresh.generation, gone.generation);
    EXPECT_FALSE(w.holds(gone));
    EXPECT_FALSE(w.inWorld(gone));
    EXPECT_EQ(w.rigidBody(gone), nullptr);
    w.setVelocity(gone, Vec3(9));
    w.addForce(gone, Vec3(100), ForceMode::VelocityChange);
    w.removeBody(gone);
    w.releaseBody(gone);
    w.removeCollider(goneShape);
    w.releaseCollider(goneShape);
    Bounds box;
    EXPECT_FALSE(w.bounds(goneShape, box));
    EXPECT_EQ(w.velocity(gone), Vec3(0));
    EXPECT_TRUE(b->getComponent<Body>()->inWorld());
    EXPECT_EQ(b->getComponent<Body>()->velocity(), Vec3(0));
    EXPECT_TRUE(w.bounds(b->getComponent<Collider>()->id(), box));
}

TEST_F(Physics3D, BadSizesAndMassesAreRejectedAtLoadByFileAndPlace) {
    const std::string file = content.dir() + "/Scenes/Bad.json: ";
    struct Case {
        const char* fields;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"type": "Collider", "fields": {"size": [1, 0, 1]}})", "/objects/0/components/0/fields/size/1: must be above 0, got 0"},
        {R"({"type": "Collider", "fields": {"radius": -0.5}})", "/objects/0/components/0/fields/radius: must be above 0, got -0.5"},
        {R"({"type": "Collider", "fields": {"height": 0}})", "/objects/0/components/0/fields/height: must be above 0, got 0"},
        {R"({"type": "Body", "fields": {"mass": -1}})", "/objects/0/components/0/fields/mass: must be at least 0, got -1"},
    };
    for (auto& c : cases) {
        content.write("Scenes/Bad", std::string(R"({"objects": [{"components": [)") + c.fields + "]}]}");
        std::string got = "(no error)";
        try {
            engine.loadSceneNow("Bad", LoadMode::Additive);
        } catch (const Error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, file + c.expected);
    }
}

// A body asleep on a floor falls once the floor moves away, loses its collider or goes.
enum class FloorGoes { Moved, ColliderOff, Destroyed };

class Physics3DFloor : public Physics3D, public ::testing::WithParamInterface<FloorGoes> {};

TEST_P(Physics3DFloor, ABodyAsleepOnItFallsWhenItGoes) {
    SceneObject* floor = make("Floor", Vec3(0, -0.5f, 0), Kind::None, ColliderShape::Box, false, Vec3(4, 1, 4));
    SceneObject* crate = make("Crate", Vec3(0, 0.5f, 0), Kind::Dynamic);
    crate->getComponent<Body>()->useGravity = true;
    steps(200);
    ASSERT_FALSE(PhysicsWorld::find()->rigidBody(crate->getComponent<Body>()->id())->isActive()) << "the crate must be asleep first";
    // Asleep, the contact still stands: a stay at every step, for both sides.
    const int stays = log(crate).count("stay Floor");
    steps(3);
    EXPECT_EQ(log(crate).count("stay Floor"), stays + 3);
    EXPECT_EQ(log(floor).count("stay Crate"), stays + 3);
    switch (GetParam()) {
        case FloorGoes::Moved: floor->setPosition(Vec3(0, -20, 0)); break;
        case FloorGoes::ColliderOff: floor->getComponent<Collider>()->setEnabled(false); break;
        case FloorGoes::Destroyed: engine.destroy(floor); break;
    }
    steps(25);
    EXPECT_LT(crate->position().y, -0.5f) << "left in the air";
    const int after = log(crate).count("stay Floor");
    EXPECT_LE(after, stays + 4) << "a stay from a floor that went";
    EXPECT_EQ(log(crate).count("exit Floor"), GetParam() == FloorGoes::Moved ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Each, Physics3DFloor, ::testing::Values(FloorGoes::Moved, FloorGoes::ColliderOff, FloorGoes::Destroyed),
                         [](const auto& i) {
                             return i.param == FloorGoes::Moved ? "Moved" : i.param == FloorGoes::ColliderOff ? "ColliderOff" : "Destroyed";
                         });

}  // namespace
