// One frame of the headless game on a level of N walking enemies and N / 10 bomb triggers, and the
// same scene set up by hand in Bullet as well as we know how: the ratio of the two is what the
// engine costs on top of the physics. Each is its own benchmark, so that bench/physics.sh can run
// them in separate processes, one at a time, pinned to one core (two worlds stepped in one process
// evict each other's caches). bench/peer/ holds the same scene for Godot 3.
//
// The figure to read is the CPU time per frame (the machine is shared: wall time counts the waits
// for a core). PHYSICS_BENCH_FRAMES overrides the number of timed frames (callgrind runs a few).
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "tests/support/TempContent.h"

namespace {

constexpr float kSpacing = 3, kWalkSpeed = 1, kWalkTime = 1, kTurnTime = 0.5f;
constexpr double kStep = 0.02;
constexpr int kSettleFrames = 120;  // long enough for the standing enemies to fall asleep

// The enemies stand on a grid about twice as wide as deep (20 x 10 for 200), every other one
// walking along x; one bomb per ten enemies sits between grid points.
struct Layout {
    int columns, rows;
    explicit Layout(int n)
        : columns(static_cast<int>(std::lround(std::sqrt(2.0 * n)))), rows((n + columns - 1) / columns) {}
    float width() const { return static_cast<float>(columns) * kSpacing; }
    float depth() const { return static_cast<float>(rows) * kSpacing; }
};
struct Place {
    float x, z;
    bool walks;
};
std::vector<Place> enemyPlaces(int n) {
    const Layout l(n);
    std::vector<Place> out;
    for (int i = 0; i < n; ++i) {
        const int r = i / l.columns, c = i % l.columns;
        out.push_back({static_cast<float>(c) * kSpacing, static_cast<float>(r) * kSpacing, (r + c) % 2 == 0});
    }
    return out;
}
std::vector<Place> bombPlaces(int n) {
    const Layout l(n);
    std::vector<Place> out;
    for (int i = 0; i < n / 10; ++i)
        out.push_back({(static_cast<float>(i % l.columns) + 0.5f) * kSpacing, (static_cast<float>(i % l.rows) + 0.5f) * kSpacing, false});
    return out;
}
// The ground: a box 1 deep whose top is at y = 0, reaching 10 beyond the grid on every side.
struct Ground {
    float cx, cz, halfX, halfZ;
    explicit Ground(int n) {
        const Layout l(n);
        cx = l.width() / 2;
        cz = l.depth() / 2;
        halfX = l.width() / 2 + 10;
        halfZ = l.depth() / 2 + 10;
    }
};

// JSON text with the blanks outside its strings taken out.
std::string withoutBlanks(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char ch = json[i];
        if (inString) {
            out += ch;
            if (ch == '\\' && i + 1 < json.size()) out += json[++i];
            else if (ch == '"') inString = false;
        } else if (ch == '"') {
            inString = true;
            out += ch;
        } else if (ch != ' ' && ch != '\n' && ch != '\t' && ch != '\r') {
            out += ch;
        }
    }
    return out;
}

// The level: one start segment holding the ground, the enemies and the bombs. `inScene`: the
// segment is the scene file's one object instead, and no level manager builds it (so that
// loading another scene builds nothing again).
void writeContent(const TempContent& c, int bodies, bool inScene = false) {
    c.write("Project", R"({"productName": "SatchelBench", "scenes": ["Game", "Empty"], "developmentBuild": true})");
    c.write("Resources/SatchelStorage", inScene ? R"({"type": "Storage", "fields": {"_assets": [{"asset": "AppConfig"}]}})"
                                                : R"({"type": "Storage", "fields": {"_assets": [{"asset": "AppConfig"}, {"asset": "LevelManager"}]}})");
    c.write("AppConfig", R"({"type": "AppConfig", "fields": {"logType": 6}})");
    c.write("AppData", R"({"type": "AppData"})");
    c.write("LevelManager", R"({"type": "LevelManager"})");
    c.write("Scenes/Empty", R"({"objects": []})");
    c.write("Playing", R"({"type": "SharedBool", "fields": {"initialValue": true}})");
    c.write("Speed", R"({"type": "SharedFloat", "fields": {"initialValue": 1}})");
    c.write("Delay", R"({"type": "SharedFloat", "fields": {"initialValue": 1}})");
    c.write("Enemy", R"({"type": "AnimatorController", "fields": {
        "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Turn", "length": 0.5}, {"name": "Sit"}],
        "transitions": [{"from": "*", "to": "Walk", "trigger": "Walk"}, {"from": "*", "to": "Turn", "trigger": "Turn"},
                        {"from": "*", "to": "Idle", "trigger": "Idle"}, {"from": "*", "to": "Sit", "trigger": "Sit"}]}})");
    c.write("Resources/Levels/Horde", R"({"type": "LevelCreator", "fields": {"_StartDistance": 0,
        "_StartObject": {"template": "Horde"}}})");
    const Ground g(bodies);
    auto num = [](float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
        return std::string(b);
    };
    // Built as text: a nested initializer list of this depth is harder to read than the JSON.
    std::string children = R"({"name": "Ground", "transform": {"position": [)" + num(g.cx) + ", -0.5, " + num(g.cz) +
                           R"(]}, "components": [{"type": "Collider", "fields": {"size": [)" + num(2 * g.halfX) + ", 1, " +
                           num(2 * g.halfZ) + "]}}]}";
    int n = 0;
    for (const Place& p : enemyPlaces(bodies)) {
        const std::string id = "e" + std::to_string(n++);
        const std::string at = "[" + num(p.x) + ", 1, " + num(p.z) + "]";
        children += R"(, {"id": ")" + id + R"(", "name": "Enemy", "tag": "enemy", "transform": {"position": )" + at + R"(},
          "components": [
            {"type": "Body", "fields": {"freezeRotation": true}},
            {"type": "Collider", "fields": {"shape": "Capsule"}},
            {"type": "EnemyHealth", "fields": {"timeToDisableAfterExplosion": {"asset": "Delay"}}},
            {"type": "EnemyAnimation", "fields": {"Skins": {"object": ")" + id + R"(s"}}},
            {"type": "EnemyMovement", "fields": {"speedToWalk": {"asset": "Speed"},
              "playing": {"asset": "Playing"}, "TimeToTurnAround": 0.5, "movement": ")" + (p.walks ? "Walk" : "Stand") + R"("}},
            {"type": "ObservableCollision", "fields": {"tagToCheck": "Bullet",
              "onEvent": [{"target": {"object": ")" + id + R"(", "component": "EnemyHealth"}, "method": "DisableWithDelay"}]}}],
          "children": [{"id": ")" + id + R"(s", "name": "Skins", "children": [
            {"name": "Skin", "components": [{"type": "Animator", "fields": {"controller": {"asset": "Enemy"}}}]}]}]})";
    }
    n = 0;
    for (const Place& p : bombPlaces(bodies)) {
        const std::string id = "b" + std::to_string(n++);
        const std::string at = "[" + num(p.x) + ", 0.5, " + num(p.z) + "]";
        children += R"(, {"id": ")" + id + R"(", "name": "Bomb", "transform": {"position": )" + at + R"(},
          "components": [{"type": "Collider", "fields": {"shape": "Sphere", "isTrigger": true}}, {"type": "Bomb"},
            {"type": "ObservableTrigger", "fields": {"tagToCheck": "Bullet",
              "onEvent": [{"target": {"object": ")" + id + R"(", "component": "Bomb"}, "method": "ExplodeObject"}]}}]})";
    }
    // Without the layout's blanks, so that 20,000 bodies stay within a content file's size limit.
    const std::string horde = withoutBlanks(R"({"name": "Horde", "children": [)" + children + "]}");
    c.write("Horde", horde);
    c.write("Scenes/Game", inScene ? R"({"objects": [)" + horde + "]}" : std::string(R"({"objects": []})"));
}

// The same scene written straight against Bullet, set up the way its fastest users set it up:
// - triggers are ghost objects that make no contact response and run no narrow phase in the
//   dispatcher; an overlap the broad phase reports is tested only while the other side is awake;
// - collision groups keep static-static, trigger-trigger and trigger-static pairs out of the
//   broad phase's pair list altogether;
// - the static ground's box is not recomputed every step, and resting bodies fall asleep, their
//   pairs with the (sleeping) static ground skipped;
// - bodies that never turn skip Bullet's gyroscopic term;
// - the step skips its walks over every object for kinematic bodies and motion states, of which
//   there are none;
// - one fixed step per frame, and each awake body's pose read back as a renderer would.
class BareWorld {
public:
    explicit BareWorld(int n) : sensorShape_(0.5f) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        world_.setForceUpdateAllAabbs(false);
        broadphase_.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs_);
        const Ground g(n);
        groundShape_ = std::make_unique<btBoxShape>(btVector3(g.halfX, 0.5f, g.halfZ));
        ground_.setCollisionShape(groundShape_.get());
        ground_.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(g.cx, -0.5f, g.cz)));
        ground_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        ground_.setActivationState(ISLAND_SLEEPING);  // so a pair of it and a sleeping body is skipped
        world_.addCollisionObject(&ground_, kStatic, kBody);
        btVector3 inertia;
        capsule_.calculateLocalInertia(1, inertia);
        for (const Place& p : enemyPlaces(n)) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &capsule_, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, 1, p.z));
            auto b = std::make_unique<btRigidBody>(info);
            b->setAngularFactor(0);
            b->setFlags(0);  // a body that never turns needs no gyroscopic term, which Bullet works out by default
            world_.addRigidBody(b.get(), kBody, kBody | kStatic | kSensor);
            if (p.walks) walkers_.push_back(b.get());
            bodies_.push_back(std::move(b));
        }
        poses_.resize(bodies_.size());
        for (const Place& p : bombPlaces(n)) {
            auto o = std::make_unique<btGhostObject>();
            o->setCollisionShape(&sensorShape_);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, 0.5f, p.z)));
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            o->setActivationState(ISLAND_SLEEPING);
            world_.addCollisionObject(o.get(), kSensor, kBody);
            sensors_.push_back(std::move(o));
        }
    }
    void step() {
        // Walk, turn, walk back, turn: the velocity is set once per phase, as the enemies do.
        const double cycle = 2 * (kWalkTime + kTurnTime);
        const double t = std::fmod(time_, cycle);
        const int now = t < kWalkTime ? 0 : t < kWalkTime + kTurnTime ? 1 : t < 2 * kWalkTime + kTurnTime ? 2 : 3;
        if (now != phase_) {
            phase_ = now;
            const float vx = now == 0 ? kWalkSpeed : now == 2 ? -kWalkSpeed : 0;
            for (btRigidBody* b : walkers_) {
                b->setLinearVelocity(btVector3(vx, 0, 0));
                b->activate(true);
            }
        }
        world_.stepSimulation(static_cast<btScalar>(kStep), 0, static_cast<btScalar>(kStep));
        time_ += kStep;
        for (std::size_t i = 0; i < bodies_.size(); ++i)
            if (bodies_[i]->isActive()) poses_[i] = bodies_[i]->getWorldTransform();
        // What a trigger holds: the awake bodies whose shape really overlaps it.
        overlaps_ = 0;
        for (auto& s : sensors_)
            for (int i = 0; i < s->getNumOverlappingObjects(); ++i) {
                btCollisionObject* other = s->getOverlappingObject(i);
                if (!other->isActive()) continue;
                Touch touch;
                world_.contactPairTest(s.get(), other, touch);
                overlaps_ += touch.touching ? 1 : 0;
            }
    }
    std::size_t overlaps() const { return overlaps_; }

private:
    enum Group : int { kBody = 1, kStatic = 2, kSensor = 4 };
    // Ghost objects keep their broad-phase overlaps; the dispatcher makes no manifold for them.
    class Dispatcher : public btCollisionDispatcher {
    public:
        using btCollisionDispatcher::btCollisionDispatcher;
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            if ((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
            return btCollisionDispatcher::needsCollision(a, b);
        }
    };
    // No body here is kinematic or has a motion state: the step's walks over every object
    // looking for those are skipped.
    class Dynamics : public btDiscreteDynamicsWorld {
    public:
        using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    protected:
        void saveKinematicState(btScalar) override {}
        void synchronizeMotionStates() override {}
    };
    struct Touch : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                                 int) override {
            touching = touching || p.getDistance() < 0;
            return 0;
        }
    };
    btDefaultCollisionConfiguration config_;
    Dispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btGhostPairCallback ghostPairs_;
    btSequentialImpulseConstraintSolver solver_;
    Dynamics world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::unique_ptr<btBoxShape> groundShape_;
    btCapsuleShape capsule_{0.5f, 1.0f};
    btSphereShape sensorShape_;
    btCollisionObject ground_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<btRigidBody*> walkers_;
    std::vector<btTransform> poses_;
    std::vector<std::unique_ptr<btGhostObject>> sensors_;
    std::size_t overlaps_ = 0;
    double time_ = 0;
    int phase_ = -1;
};

// Kept out of line so that callgrind can count exactly the timed frames
// (--toggle-collect='*timedGameFrame*').
[[gnu::noinline]] void timedGameFrame(engine::Engine& eng) { eng.step(kStep); }
[[gnu::noinline]] void timedBareFrame(BareWorld& bare) { bare.step(); }
[[gnu::noinline]] void timedFirstFrame(engine::Engine& eng) { eng.step(kStep); }
[[gnu::noinline]] std::unique_ptr<BareWorld> timedBareFirstStep(int bodies) {
    auto bare = std::make_unique<BareWorld>(bodies);
    bare->step();
    return bare;
}

void gameFrame(benchmark::State& state, int bodies) {
    engine::Log::setEcho(false);
    engine::Prefs::use(engine::PrefStore::openInMemory());
    game::registerGameModule();
    TempContent content;
    writeContent(content, bodies);
    {
        engine::Engine eng(engine::EngineOptions{content.dir(), kStep});
        eng.boot("Game");
        for (int i = 0; i < kSettleFrames; ++i) eng.step(kStep);
        for (auto _ : state) timedGameFrame(eng);
    }
    state.counters["bodies"] = bodies;
    engine::Prefs::use(nullptr);
}

void bareFrame(benchmark::State& state, int bodies) {
    BareWorld bare(bodies);
    for (int i = 0; i < kSettleFrames; ++i) bare.step();
    for (auto _ : state) timedBareFrame(bare);
    benchmark::DoNotOptimize(bare.overlaps());
    state.counters["bodies"] = bodies;
}

// The three moments of a big scene's life that grow with its size: the boot that loads it, its
// first frame (every body enters Bullet's world), and its unload: the load of an empty scene and
// the frame after it, in which the bodies leave Bullet's world. Each run times one of them, on a
// fresh engine, by the wall clock (a large scene takes tens to hundreds of milliseconds, far
// above the noise of a shared machine).
enum class Moment { Load, FirstFrame, Unload };
void sceneMoment(benchmark::State& state, int bodies, Moment moment) {
    engine::Log::setEcho(false);
    engine::Prefs::use(engine::PrefStore::openInMemory());
    game::registerGameModule();
    TempContent content;
    writeContent(content, bodies, true);
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    for (auto _ : state) {
        engine::Engine eng(engine::EngineOptions{content.dir(), kStep});
        const auto t0 = Clock::now();
        eng.boot("Game");
        const auto t1 = Clock::now();
        timedFirstFrame(eng);
        const auto t2 = Clock::now();
        eng.loadSceneNow("Empty");
        eng.step(kStep);
        const auto t3 = Clock::now();
        state.SetIterationTime(moment == Moment::Load ? seconds(t0, t1) : moment == Moment::FirstFrame ? seconds(t1, t2) : seconds(t2, t3));
    }
    state.counters["bodies"] = bodies;
    engine::Prefs::use(nullptr);
}

// The bare setup's counterpart of the first frame: its bodies enter Bullet's world and it steps
// once (callgrind: --toggle-collect='*timedBareFirstStep*').
void bareFirstStep(benchmark::State& state, int bodies) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto bare = timedBareFirstStep(bodies);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(bare->overlaps());
    }
    state.counters["bodies"] = bodies;
}

// About two seconds of timed frames at each size.
const bool registered = [] {
    for (int bodies : {1000, 5000, 20000})
        for (auto [name, moment] : {std::pair{"Load", Moment::Load}, std::pair{"FirstFrame", Moment::FirstFrame},
                                    std::pair{"Unload", Moment::Unload}})
            benchmark::RegisterBenchmark(("BM_PhysicsScene" + std::string(name) + "/" + std::to_string(bodies)).c_str(), sceneMoment,
                                         bodies, moment)
                ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (int bodies : {1000, 5000, 20000})
        benchmark::RegisterBenchmark(("BM_PhysicsBareFirstStep/" + std::to_string(bodies)).c_str(), bareFirstStep, bodies)
            ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    const char* override = std::getenv("PHYSICS_BENCH_FRAMES");
    for (auto [bodies, frames] : {std::pair{200, 3000}, std::pair{1000, 800}, std::pair{5000, 150}, std::pair{20000, 30}}) {
        const int n = override ? std::max(1, std::atoi(override)) : frames;
        const std::string size = "/" + std::to_string(bodies);
        benchmark::RegisterBenchmark(("BM_PhysicsGameFrame" + size).c_str(), gameFrame, bodies)
            ->Iterations(n)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PhysicsBareBullet" + size).c_str(), bareFrame, bodies)
            ->Iterations(n)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
