#include "game/gameplay/Shooting.h"

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/render/Particles.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "game/app/AppLogs.h"
#include "game/gameplay/Enemies.h"

namespace game {

engine::Vec3 moveTowards(const engine::Vec3& current, const engine::Vec3& target, float maxDelta) {
    const engine::Vec3 d = target - current;
    const float distance = glm::length(d);
    // Returning the target itself lets callers test for arrival with an exact zero distance. From
    // 0 towards 10 with steps of 4 the positions are 4, 8 and 10, since the remaining 2 fits in a
    // step. The second test keeps a zero distance away from the division below even when maxDelta
    // is negative.
    if (distance <= maxDelta || distance == 0) return target;
    return current + d / distance * maxDelta;
}

// One flag serves all of the gun's references, so just the first gap found is logged. FindEnemies
// runs every frame and would otherwise repeat the message each time.
bool Gun::wired(const char* what) {
    if (!warned_)
        AppLogs::Error("Gun " + object().path() + ": " + what + " is not set; the gun does nothing", true);
    warned_ = true;
    return false;
}

void Gun::FindEnemies() {
    engine::SharedBool* isAiming = aiming.get();
    if (!isAiming) return void(wired("aiming"));
    // Not aiming is a normal state and passes silently; the destination keeps its last value, and
    // a shot fired now flies there.
    if (!isAiming->Value()) return;
    engine::SceneObject* from = aim.get();
    engine::SharedVector3* destination = BulletDestination.get();
    if (!from || !destination) return void(wired("aim or BulletDestination"));
    engine::RaycastHit hit;
    const engine::Vec3 origin = from->position(), direction = from->forward();
    // A ray into the open sends the shot along it, not to whatever the last aim hit.
    if (engine::Physics::Raycast(origin, direction, hit)) destination->SetValue(hit.point);
    else destination->SetValue(origin + direction * kMissDistance);
}

void Gun::Shoot() {
    engine::SharedInt* bullets = amountOfBullets.get();
    engine::SceneObject* from = aim.get();
    engine::SceneObject* original = bullet.get();
    if (!bullets || !from || !original) return void(wired("amountOfBullets, aim or bullet"));
    if (bullets->Value() < 1) return;
    bullets->SetValue(bullets->Value() - 1);
    engine::Engine::current().instantiate(*original, from->position(), from->rotation());
    engine::Particles::burst("Particles/MuzzleFlash", from->position() + from->forward() * 0.4f, from->forward());
    if (GameController* controller = GameController::Instance()) controller->CountOfBullets();
    else AppLogs::Warning("Gun " + object().path() + ": no GameController in the scene to count the bullets", true);
}

namespace {
// What a bullet's mark lies on. The contact that tells an enemy comes with the next physics step;
// the mark is known now.
enum class Mark { Nothing, Enemy, Other };
Mark markOf(const engine::Vec3& at) {
    constexpr float kReach = 0.3f;  // world units: the bullet's radius and a little
    Mark found = Mark::Nothing;
    for (engine::Collider* c : engine::Physics::OverlapSphere(at, kReach)) {
        for (const engine::SceneObject* o = &c->object(); o; o = o->parent())
            if (o->getComponent<EnemyHealth>()) return Mark::Enemy;
        found = Mark::Other;
    }
    return found;
}
}  // namespace

void Bullet::onEnabled() {
    arrived_ = false;
    if (engine::SharedVector3* d = BulletDestination.get()) destinationAux = d->Value();
    else destinationAux = object().position();
}

void Bullet::BulletMove() {
    const float speed = bulletSpeed ? bulletSpeed->Value() : 0.0f;
    const engine::Vec3 from = object().position();
    object().setPosition(moveTowards(from, destinationAux, speed * static_cast<float>(engine::Time::deltaTime())));
    if (glm::length(object().position() - destinationAux) == 0) {
        // Sparks once, on the frame it lands on what the aim hit (an enemy, a wall, the floor).
        if (from != destinationAux) engine::Particles::burst("Particles/Sparks", destinationAux, from - destinationAux);
        if (!arrived_) {
            arrived_ = true;
            if (markOf(destinationAux) == Mark::Other) onMissed.invoke();
        }
        startRoutine(Dismiss());
    }
}

bool Bullet::canStillHit() const {
    const engine::Vec3 p = object().position();
    const engine::Vec3 ahead = destinationAux - p;
    const float left = glm::length(ahead);
    // On (or all but on) its mark it touches what it hit, where a ray would start at that surface and
    // miss it; until it goes off, that contact may still count.
    if (left < kOnItsMark) return true;
    engine::RaycastHit hit;
    // The destination is usually a point on the surface the aim ray hit, so the ray reaches 0.5
    // further to be sure of crossing it: with 3 units left it is 3.5 long. The early return above
    // also keeps the division away from zero.
    return engine::Physics::Raycast(p, ahead / left, hit, left + 0.5f);
}

engine::Routine Bullet::Dismiss() {
    // The bullet stays active on its mark for this long, leaving time for its contact to register.
    co_await engine::WaitSeconds{0.1};
    object().setActive(false);
}

void registerShootingTypes() {
    engine::reflect<Gun>("Gun")
        .base<engine::Component>()
        .field("amountOfBullets", &Gun::amountOfBullets).tooltip("Bullets left; one is spent per shot.")
        .field("aiming", &Gun::aiming).tooltip("While true, the aim ray runs every frame.")
        .field("aim", &Gun::aim).tooltip("Aim point: ray origin and direction (forward), bullet spawn pose.")
        .field("bullet", &Gun::bullet).tooltip("Template copied on each shot.")
        .field("BulletDestination", &Gun::BulletDestination).tooltip("Where the aim ray last hit.")
        .method("Shoot", &Gun::Shoot);
    engine::reflect<Bullet>("Bullet")
        .base<engine::Component>()
        .field("bulletSpeed", &Bullet::bulletSpeed).unit("world units per second").tooltip("Flight speed.")
        .field("BulletDestination", &Bullet::BulletDestination).tooltip("Read once, when the bullet appears.")
        .field("onMissed", &Bullet::onMissed).tooltip("Called when it comes to its mark on what is no enemy.")
        .field("impulse", &Bullet::impulse).atLeast(0).unit("newton-seconds")
        .tooltip("The push a hit gives an enemy (EnemyHealth.Knock), along the flight.");
}

}  // namespace game
