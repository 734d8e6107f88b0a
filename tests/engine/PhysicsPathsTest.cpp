// The world finds a step's contacts by shortcuts (the last step's list updated where it stands,
// the pairs Bullet left alone carried over) and takes objects out of Bullet together. Each must
// give what the long way gives: these runs hold them to it over randomized scenes.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>

#include <btBulletDynamicsCommon.h>

#include "engine/EngineModule.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/physics3d/PhysicsWorld.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// Writes every contact notification its object hears into one shared list, as
// "<self> <kind> <phase> <other> [point]".
class Recorder : public Component {
public:
    static inline std::vector<std::string>* sink = nullptr;
    void onCollisionEnter(const Collision& c) override { note("enter", c); }
    void onCollisionStay(const Collision& c) override { note("stay", c); }
    void onCollisionExit(const Collision& c) override { note("exit", c); }
    void onTriggerEnter(Collider& c) override { noteTrigger("enter", c); }
    void onTriggerStay(Collider& c) override { noteTrigger("stay", c); }
    void onTriggerExit(Collider& c) override { noteTrigger("exit", c); }

private:
    void note(const char* phase, const Collision& c) {
        char point[96];
        std::snprintf(point, sizeof point, " %a %a %a", static_cast<double>(c.point.x), static_cast<double>(c.point.y), static_cast<double>(c.point.z));
        if (sink) sink->push_back(object().name() + " solid " + phase + " " + c.gameObject->name() + point);
    }
    void noteTrigger(const char* phase, Collider& c) {
        if (sink) sink->push_back(object().name() + " trigger " + phase + " " + c.object().name());
    }
};

struct Registered {
    Registered() { registerEngineTypes(); }
};

// One engine with its own scene, and the objects made in it.
struct World {
    Registered registered;
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");
    std::vector<SceneObject*> all;

    enum class Kind { Static, Dynamic, Kinematic, Trigger };
    SceneObject* make(Kind kind, const Vec3& at, const Vec3& size, bool sphere = false, bool gravity = false) {
        SceneObject* o = engine.createObject("O" + std::to_string(all.size()));
        o->setPosition(at);
        if (kind == Kind::Dynamic || kind == Kind::Kinematic) {
            auto* b = o->addComponent<Body>();
            b->isKinematic = kind == Kind::Kinematic;
            b->useGravity = gravity;
            b->drag = 3;
        }
        auto* c = o->addComponent<Collider>();
        c->shape = sphere ? ColliderShape::Sphere : ColliderShape::Box;
        c->size = size;
        c->isTrigger = kind == Kind::Trigger;
        o->addComponent<Recorder>();
        all.push_back(o);
        return o;
    }
    PhysicsWorld& physics() { return *PhysicsWorld::find(); }
};

std::string pairOf(const std::string& a, const std::string& b) { return a < b ? a + "|" + b : b + "|" + a; }

// The solid pairs touching as Bullet's manifolds hold them: a point within the world's contact
// distance, on a pair the pair rules report.
std::set<std::string> touchingByManifolds(PhysicsWorld& w) {
    std::set<std::string> out;
    btDispatcher& d = *w.world().getDispatcher();
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        auto* a = static_cast<Collider*>(m->getBody0()->getUserPointer());
        auto* b = static_cast<Collider*>(m->getBody1()->getUserPointer());
        if (!a || !b || a->isTrigger || b->isTrigger || !w.reports(*a, *b)) continue;
        for (int p = 0; p < m->getNumContacts(); ++p)
            if (m->getContactPoint(p).getDistance() <= 0.01f) {
                out.insert(pairOf(a->object().name(), b->object().name()));
                break;
            }
    }
    return out;
}

// The events of one step that a set of solid pairs before and after it calls for, each side
// hearing the other: begin for a new pair, stay for one that goes on, end for one that went.
std::multiset<std::string> expectedSolid(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::multiset<std::string> out;
    auto both = [&](const std::string& pair, const char* phase) {
        const auto bar = pair.find('|');
        const std::string a = pair.substr(0, bar), b = pair.substr(bar + 1);
        out.insert(a + " " + phase + " " + b);
        out.insert(b + " " + phase + " " + a);
    };
    for (const auto& p : after) both(p, before.count(p) ? "stay" : "enter");
    for (const auto& p : before)
        if (!after.count(p)) both(p, "exit");
    return out;
}

struct Drive {
    std::vector<std::vector<std::string>> steps;  // each step's events, then those of the changes after it
    std::vector<std::string> labels;              // which step each entry is of
    std::string truthBroken;                      // the first step whose solid events the manifolds do not call for
};

// A small world driven by `seed`: dynamic bodies drawn to the middle, kinematic movers on slow
// paths, static boxes and triggers; between steps bodies are put to sleep, woken, moved by hand,
// pushed, switched off and on, made and destroyed. Every speed stays well under half a size per
// step, so no contact comes from a sweep and the manifolds tell every solid one.
Drive drive(std::uint32_t seed, bool fullGather, int stepCount) {
    World w;
    std::mt19937 rng(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto spot = [&] { return Vec3(uniform(-2.5f, 2.5f), uniform(-2.5f, 2.5f), uniform(-1.5f, 1.5f)); };
    auto size = [&] { return Vec3(uniform(0.8f, 1.4f), uniform(0.8f, 1.4f), uniform(0.8f, 1.4f)); };
    auto makeOne = [&](World::Kind kind) { return w.make(kind, spot(), size(), uniform(0, 1) < 0.3f); };
    for (int i = 0; i < 10; ++i) makeOne(World::Kind::Dynamic);
    for (int i = 0; i < 3; ++i) makeOne(World::Kind::Kinematic);
    for (int i = 0; i < 3; ++i) makeOne(World::Kind::Static);
    for (int i = 0; i < 3; ++i) makeOne(World::Kind::Trigger);
    w.physics().setFullGather(fullGather);

    Drive run;
    std::vector<std::string> log;
    Recorder::sink = &log;
    std::set<std::string> touching;
    std::set<std::string> gone;   // switched off since the last step
    std::set<std::string> dying;  // destroyed since the last step
    auto live = [&](SceneObject* o) { return o && o->activeSelf(); };
    for (int step = 0; step < stepCount; ++step) {
        log.clear();
        w.engine.step(0.02);
        // An object destroyed since the last step is heard in this one and leaves Bullet at the
        // end of the frame, before the manifolds are read: its pairs are left out of the count.
        auto leftOut = [&](const std::string& a, const std::string& b) { return dying.count(a) || dying.count(b); };
        std::multiset<std::string> solid;  // "<self> <phase> <other>"
        for (const auto& line : log) {
            const auto at = line.find(" solid ");
            if (at == std::string::npos) continue;
            const auto phaseEnd = line.find(' ', at + 7);
            const auto otherEnd = line.find(' ', phaseEnd + 1);
            const std::string self = line.substr(0, at), other = line.substr(phaseEnd + 1, otherEnd - phaseEnd - 1);
            if (!leftOut(self, other)) solid.insert(self + " " + line.substr(at + 7, otherEnd - at - 7));
        }
        auto settle = [&](std::set<std::string>& pairs, bool switchedOff) {
            for (auto it = pairs.begin(); it != pairs.end();) {
                const std::string a = it->substr(0, it->find('|')), b = it->substr(it->find('|') + 1);
                it = leftOut(a, b) || (switchedOff && (gone.count(a) || gone.count(b))) ? pairs.erase(it) : std::next(it);
            }
        };
        settle(touching, true);  // a collider switched off takes its contacts with it, unheard
        std::set<std::string> now = touchingByManifolds(w.physics());
        settle(now, false);
        gone.clear();
        dying.clear();
        if (run.truthBroken.empty() && solid != expectedSolid(touching, now)) {
            run.truthBroken = "step " + std::to_string(step) + ":";
            for (const auto& e : solid) run.truthBroken += "\n  heard    " + e;
            for (const auto& e : expectedSolid(touching, now)) run.truthBroken += "\n  expected " + e;
        }
        touching = now;
        run.steps.push_back(log);
        run.labels.push_back("step " + std::to_string(step));

        // The changes before the next step, heard as they happen.
        log.clear();
        // Busy stretches, then calm ones where the pairs stand and the shortcuts have their turn.
        // The kinematic bodies stand still in the calm stretches, as a moved one sends the step
        // the long way; one in two also sits them out, switched off.
        const bool busy = step % 60 < 20 || step % 60 == 59;
        if (step % 60 == 19 || step % 60 == 59) {
            int kinematic = 0;
            for (SceneObject* o : w.all)
                if (auto* b = o ? o->getComponent<Body>() : nullptr; b && b->isKinematic && kinematic++ % 2 == 0) {
                    const bool on = step % 60 == 59;
                    if (o->activeSelf() && !on) gone.insert(o->name());
                    o->setActive(on);
                }
        }
        for (SceneObject* o : w.all) {
            if (!busy || !live(o)) continue;  // switched off, or destroyed
            auto* b = o->getComponent<Body>();
            if (!b || !b->inWorld()) continue;
            if (b->isKinematic) {
                const float t = 0.05f * static_cast<float>(step) + static_cast<float>(o->name().size());
                o->setPosition(o->position() + Vec3(0.06f * std::cos(t), 0.06f * std::sin(1.3f * t), 0));
            } else if (uniform(0, 1) < 0.3f) {
                b->addForce(-o->position() * 4.0f);
            }
        }
        for (int changes = static_cast<int>(pick(3)); changes > 0; --changes) {
            SceneObject*& o = w.all[pick(w.all.size())];
            auto* b = o && live(o) ? o->getComponent<Body>() : nullptr;
            btRigidBody* rb = b && b->inWorld() && !b->isKinematic ? w.physics().rigidBody(b->id()) : nullptr;
            // Calm: now and then a sleep, a wake, a move by hand or a push.
            static constexpr std::size_t calm[] = {0, 1, 2, 3};
            const std::size_t what = busy ? pick(9) : pick(4) == 0 ? calm[pick(4)] : 8;
            if (what <= 6 && o) log.push_back("change " + std::to_string(what) + " " + o->name());
            switch (what) {
            case 0:
                if (rb) rb->forceActivationState(ISLAND_SLEEPING);
                break;
            case 1:
                if (rb) rb->activate(true);
                break;
            case 2:
                if (rb) o->setPosition(o->position() + Vec3(uniform(-0.15f, 0.15f), uniform(-0.15f, 0.15f), 0));
                break;
            case 3:
                if (rb) b->setVelocity(Vec3(uniform(-3, 3), uniform(-3, 3), uniform(-1, 1)));
                break;
            case 4:  // a collider or a whole object switched off, or back on
                if (o) {
                    auto* c = o->getComponent<Collider>();
                    if (!o->activeSelf()) {
                        o->setActive(true);
                    } else if (!c->enabled()) {
                        c->setEnabled(true);
                    } else {
                        gone.insert(o->name());
                        if (uniform(0, 1) < 0.5f) o->setActive(false);
                        else c->setEnabled(false);
                    }
                }
                break;
            case 5:
                if (live(o)) {
                    dying.insert(o->name());
                    w.engine.destroy(o);
                    o = nullptr;
                }
                break;
            case 6: {
                const auto kind = static_cast<World::Kind>(pick(4));
                makeOne(kind);
                break;
            }
            default:
                break;
            }
        }
        if (!log.empty()) {
            run.steps.push_back(log);
            run.labels.push_back("the changes after step " + std::to_string(step));
        }
    }
    Recorder::sink = nullptr;
    return run;
}

// The shortcuts and the long way, over the same randomized steps, tell the same events in the
// same order with the same points, and both tell what Bullet's manifolds hold.
TEST(PhysicsPaths, EveryContactPathTellsTheSameEventsAsTheLongWay) {
    for (const std::uint32_t seed : {1u, 7u, 42u, 1234u, 98765u}) {
        const Drive quick = drive(seed, false, 300);
        const Drive full = drive(seed, true, 300);
        EXPECT_EQ(quick.truthBroken, "") << "seed " << seed << ", with the shortcuts";
        EXPECT_EQ(full.truthBroken, "") << "seed " << seed << ", the long way";
        ASSERT_EQ(quick.steps.size(), full.steps.size()) << "seed " << seed;
        std::size_t heard = 0;
        for (std::size_t i = 0; i < quick.steps.size(); ++i) {
            ASSERT_EQ(quick.steps[i], full.steps[i]) << "seed " << seed << ", " << quick.labels[i];
            heard += quick.steps[i].size();
        }
        EXPECT_GT(heard, 1000u) << "seed " << seed << ": the scene must be busy to test anything";
    }
}

}  // namespace

// Everything a later step can tell of the world: each object's pose, speed and wakefulness, and
// the order in which Bullet holds its objects and moving bodies, which the solver follows.
std::vector<std::string> snapshot(World& w) {
    std::vector<std::string> out;
    char line[256];
    for (SceneObject* o : w.all) {
        const Vec3 p = o->position();
        const Quat q = o->rotation();
        auto* b = o->getComponent<Body>();
        const Vec3 v = b ? b->velocity() : Vec3(0);
        std::snprintf(line, sizeof line, "%s %a %a %a | %a %a %a %a | %a %a %a | %d", o->name().c_str(), static_cast<double>(p.x),
                      static_cast<double>(p.y), static_cast<double>(p.z), static_cast<double>(q.w), static_cast<double>(q.x),
                      static_cast<double>(q.y), static_cast<double>(q.z), static_cast<double>(v.x), static_cast<double>(v.y),
                      static_cast<double>(v.z), b && w.physics().rigidBody(b->id()) ? w.physics().rigidBody(b->id())->getActivationState() : -1);
        out.emplace_back(line);
    }
    btDiscreteDynamicsWorld& bw = w.physics().world();
    auto nameOf = [](const btCollisionObject* c) {
        auto* collider = static_cast<Collider*>(c->getUserPointer());
        return collider ? collider->object().name() : std::string("-");
    };
    std::string objects = "objects", moving = "moving";
    for (int i = 0; i < bw.getNumCollisionObjects(); ++i) objects += " " + nameOf(bw.getCollisionObjectArray()[i]);
    for (int i = 0; i < bw.getNonStaticRigidBodies().size(); ++i) moving += " " + nameOf(bw.getNonStaticRigidBodies()[i]);
    out.push_back(objects);
    out.push_back(moving);
    out.push_back("pairs " + std::to_string(bw.getPairCache()->getNumOverlappingPairs()) + " manifolds " +
                  std::to_string(bw.getDispatcher()->getNumManifolds()));
    return out;
}

// A settled pile loses the objects picked, switched off in one frame, and gets them back later.
// `oneByOne`: each leaves Bullet before the next is switched off (a query between them makes the
// world let it go at once), as removal one at a time always did.
std::vector<std::string> leaveAndReturn(const std::vector<int>& picked, bool oneByOne) {
    World w;
    std::vector<std::string> log;
    Recorder::sink = &log;
    w.make(World::Kind::Static, Vec3(0, -0.5f, 0), Vec3(30, 1, 30));
    w.make(World::Kind::Static, Vec3(-6, 1, 0), Vec3(1, 3, 12));
    w.make(World::Kind::Trigger, Vec3(2, 1, 0), Vec3(3, 2, 3));
    for (int layer = 0; layer < 2; ++layer)
        for (int i = 0; i < 15; ++i)
            w.make(World::Kind::Dynamic, Vec3(-5.4f + 1.02f * static_cast<float>(i % 5) + 0.3f * static_cast<float>(layer), 0.5f + 1.05f * static_cast<float>(layer),
                                              -1.1f + 1.1f * static_cast<float>(i / 5)),
                   Vec3(1), i % 4 == 3, true);
    w.make(World::Kind::Dynamic, Vec3(12, 0.5f, 12), Vec3(1), false, true);  // alone, far from the pile
    w.make(World::Kind::Kinematic, Vec3(-1, 0.6f, 3), Vec3(1));
    auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            if (SceneObject* mover = w.all.back(); mover->activeSelf()) mover->setPosition(mover->position() + Vec3(0, 0, -0.04f));
            w.engine.step(0.02);
            for (auto& s : snapshot(w)) log.push_back(std::move(s));
        }
    };
    steps(150);  // long enough for the far body to fall asleep
    for (const int i : picked) {
        w.all[static_cast<std::size_t>(i)]->setActive(false);
        if (oneByOne) w.physics().world();
    }
    steps(30);
    for (const int i : picked) w.all[static_cast<std::size_t>(i)]->setActive(true);
    steps(40);
    Recorder::sink = nullptr;
    return log;
}

// Taking many objects out of Bullet together leaves Bullet's world as taking them out one by one
// would: the same poses, speeds, sleep, contacts and order of Bullet's lists, step after step.
TEST(PhysicsPaths, ObjectsLeavingTogetherLeaveBulletAsLeavingOneByOneWould) {
    std::vector<int> everyOther, pile, everything;
    for (int i = 3; i < 33; i += 2) everyOther.push_back(i);
    pile = {0, 1, 2};  // every pair of the broad phase has a leaving side: the far body's has none
    for (int i = 3; i < 33; ++i) pile.push_back(i);
    pile.push_back(34);
    for (int i = 34; i >= 0; --i) everything.push_back(i);
    const struct {
        const char* what;
        std::vector<int> picked;
    } cases[] = {
        {"a few bodies", {7, 20, 4}},
        {"many bodies, every other one", everyOther},
        {"statics, a trigger and bodies", {1, 5, 2, 30, 0, 11, 12, 13, 14, 25, 26, 9}},
        {"all but the far body", pile},
        {"everything, last made first", everything},
    };
    for (const auto& c : cases) {
        const auto together = leaveAndReturn(c.picked, false);
        const auto oneByOne = leaveAndReturn(c.picked, true);
        ASSERT_EQ(together.size(), oneByOne.size()) << c.what;
        for (std::size_t i = 0; i < together.size(); ++i) ASSERT_EQ(together[i], oneByOne[i]) << c.what << ", line " << i;
    }
}
