// Frame cost of the headless game on a level of 200 enemies and 20 bombs, against a bare Bullet
// world stepping the same bodies the same way in the same run: the ratio is what the engine adds
// on top of the physics itself (transform sync, contact tracking, components, routines, animators).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "tests/support/TempContent.h"

namespace {

constexpr int kRows = 10, kColumns = 20, kBombs = 20;
constexpr float kSpacing = 3, kWalkSpeed = 1, kWalkTime = 1, kTurnTime = 0.5f;
constexpr double kStep = 0.02;

struct Place {
    float x, z;
    bool walks;
};
std::vector<Place> enemyPlaces() {
    std::vector<Place> out;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            out.push_back({static_cast<float>(c) * kSpacing, static_cast<float>(r) * kSpacing, (r + c) % 2 == 0});
    return out;
}
std::vector<Place> bombPlaces() {
    std::vector<Place> out;
    for (int i = 0; i < kBombs; ++i)
        out.push_back({(static_cast<float>(i % kColumns) + 0.5f) * kSpacing, (static_cast<float>(i % kRows) + 0.5f) * kSpacing, false});
    return out;
}

// The level: one start segment holding the ground, the enemies and the bombs.
void writeContent(const TempContent& c) {
    c.write("Project", R"({"productName": "SatchelBench", "scenes": ["Game"], "developmentBuild": true})");
    c.write("Resources/SatchelStorage", R"({"type": "Storage", "fields": {"_assets": [{"asset": "AppConfig"}, {"asset": "LevelManager"}]}})");
    c.write("AppConfig", R"({"type": "AppConfig", "fields": {"logType": 6}})");
    c.write("AppData", R"({"type": "AppData"})");
    c.write("LevelManager", R"({"type": "LevelManager"})");
    c.write("Scenes/Game", R"({"objects": []})");
    c.write("Playing", R"({"type": "SharedBool", "fields": {"initialValue": true}})");
    c.write("Speed", R"({"type": "SharedFloat", "fields": {"initialValue": 1}})");
    c.write("Delay", R"({"type": "SharedFloat", "fields": {"initialValue": 1}})");
    c.write("Enemy", R"({"type": "AnimatorController", "fields": {
        "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Turn", "length": 0.5}, {"name": "Sit"}],
        "transitions": [{"from": "*", "to": "Walk", "trigger": "Walk"}, {"from": "*", "to": "Turn", "trigger": "Turn"},
                        {"from": "*", "to": "Idle", "trigger": "Idle"}, {"from": "*", "to": "Sit", "trigger": "Sit"}]}})");
    c.write("Resources/Levels/Horde", R"({"type": "LevelCreator", "fields": {"_StartDistance": 0,
        "_StartObject": {"template": "Horde"}}})");
    // Built as text: a nested initializer list of this depth is harder to read than the JSON.
    std::string children = R"({"name": "Ground", "transform": {"position": [30, -0.5, 15]},
        "components": [{"type": "Collider", "fields": {"size": [200, 1, 200]}}]})";
    int n = 0;
    for (const Place& p : enemyPlaces()) {
        const std::string id = "e" + std::to_string(n++);
        const std::string at = "[" + std::to_string(p.x) + ", 1, " + std::to_string(p.z) + "]";
        children += R"(, {"id": ")" + id + R"(", "name": "Enemy", "tag": "enemy", "transform": {"position": )" + at + R"(},
          "components": [
            {"type": "Body", "fields": {"freezeRotation": true}},
            {"type": "Collider", "fields": {"shape": "Capsule"}},
            {"type": "EnemyHealth", "fields": {"timeToDisableAfterExplosion": {"asset": "Delay"}}},
            {"type": "EnemyAnimation", "fields": {"Skins": {"object": ")" + id + R"(s"}}},
            {"type": "EnemyMovement", "fields": {"speedToWalk": {"asset": "Speed"}, "timeToCycleWalk": 1,
              "playing": {"asset": "Playing"}, "TimeToTurnAround": 0.5, "movement": ")" + (p.walks ? "Walk" : "Stand") + R"("}},
            {"type": "ObservableCollision", "fields": {"tagToCheck": "Bullet",
              "onEvent": [{"target": {"object": ")" + id + R"(", "component": "EnemyHealth"}, "method": "DisableWithDelay"}]}}],
          "children": [{"id": ")" + id + R"(s", "name": "Skins", "children": [
            {"name": "Skin", "components": [{"type": "Animator", "fields": {"controller": {"asset": "Enemy"}}}]}]}]})";
    }
    n = 0;
    for (const Place& p : bombPlaces()) {
        const std::string id = "b" + std::to_string(n++);
        const std::string at = "[" + std::to_string(p.x) + ", 0.5, " + std::to_string(p.z) + "]";
        children += R"(, {"id": ")" + id + R"(", "name": "Bomb", "transform": {"position": )" + at + R"(},
          "components": [{"type": "Collider", "fields": {"shape": "Sphere", "isTrigger": true}}, {"type": "Bomb"},
            {"type": "ObservableTrigger", "fields": {"tagToCheck": "Bullet",
              "onEvent": [{"target": {"object": ")" + id + R"(", "component": "Bomb"}, "method": "ExplodeObject"}]}}]})";
    }
    c.write("Horde", R"({"name": "Horde", "children": [)" + children + "]}");
}

// The same bodies in a plain Bullet world, walked by the same schedule.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape{btVector3(100, 0.5f, 100)};
    btCapsuleShape capsule{0.5f, 1.0f};
    btSphereShape sphere{0.5f};
    btCollisionObject ground;
    std::vector<std::unique_ptr<btRigidBody>> enemies;
    std::vector<bool> walks;
    std::vector<std::unique_ptr<btCollisionObject>> bombs;
    double time = 0;
    int phase = -1;

    BareWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(30, -0.5f, 15)));
        world.addCollisionObject(&ground);
        btVector3 inertia;
        capsule.calculateLocalInertia(1, inertia);
        for (const Place& p : enemyPlaces()) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &capsule, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, 1, p.z));
            auto b = std::make_unique<btRigidBody>(info);
            b->setAngularFactor(0);
            world.addRigidBody(b.get());
            enemies.push_back(std::move(b));
            walks.push_back(p.walks);
        }
        for (const Place& p : bombPlaces()) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&sphere);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, 0.5f, p.z)));
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            world.addCollisionObject(o.get());
            bombs.push_back(std::move(o));
        }
    }
    void step() {
        // Walk, turn, walk back, turn: the velocity is set once per phase, as the enemies do.
        const double cycle = 2 * (kWalkTime + kTurnTime);
        const double t = std::fmod(time, cycle);
        const int now = t < kWalkTime ? 0 : t < kWalkTime + kTurnTime ? 1 : t < 2 * kWalkTime + kTurnTime ? 2 : 3;
        if (now != phase) {
            phase = now;
            const float vx = now == 0 ? kWalkSpeed : now == 2 ? -kWalkSpeed : 0;
            for (std::size_t i = 0; i < enemies.size(); ++i)
                if (walks[i]) {
                    enemies[i]->setLinearVelocity(btVector3(vx, 0, 0));
                    enemies[i]->activate(true);
                }
        }
        world.stepSimulation(static_cast<btScalar>(kStep), 0, static_cast<btScalar>(kStep));
        time += kStep;
    }
};

void BM_GameFrameVersusBareBullet(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Prefs::use(engine::PrefStore::openInMemory());
    game::registerGameModule();
    TempContent content;
    writeContent(content);
    double gameSeconds = 0, bareSeconds = 0;
    {
        engine::Engine eng(engine::EngineOptions{content.dir(), kStep});
        eng.boot("Game");
        BareWorld bare;
        // Both settle first: bodies come to rest on the ground, routines get going.
        for (int i = 0; i < 100; ++i) {
            eng.step(kStep);
            bare.step();
        }
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            const auto a = Clock::now();
            eng.step(kStep);
            const auto b = Clock::now();
            bare.step();
            const auto c = Clock::now();
            gameSeconds += std::chrono::duration<double>(b - a).count();
            bareSeconds += std::chrono::duration<double>(c - b).count();
        }
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["game_ms"] = gameSeconds / frames * 1e3;
    state.counters["bullet_ms"] = bareSeconds / frames * 1e3;
    state.counters["ratio"] = gameSeconds / bareSeconds;
    engine::Prefs::use(nullptr);
}
BENCHMARK(BM_GameFrameVersusBareBullet)->Unit(benchmark::kMillisecond)->Iterations(1500);

}  // namespace
