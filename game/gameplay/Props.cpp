/*
 * Runs the level's moving and exploding props. A bomb waits out its fuse in a routine, then pushes
 * the bodies in reach and hands enemies their knock before taking them down. A bullet entering a
 * Button starts the slide of the Interactable it points to. Interactable and ObjectDrop both fix
 * their end point at start and step toward it each frame once a flag is set, while MoveFoward
 * works in physics steps and steers a dynamic body by velocity instead of position.
 */
#include "game/gameplay/Props.h"

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/render/Drawable.h"
#include "engine/render/Particles.h"
#include "engine/runtime/Time.h"
#include "game/app/AppLogs.h"
#include "game/gameplay/Enemies.h"
#include "game/gameplay/Shooting.h"

namespace game {

namespace {
// Shared by the direct push and the Impact given to EnemyHealth, so that both describe the same
// blast.
constexpr float kUpwardsModifier = 3;
}

void Bomb::onStart() { engine::BlobShadow::addTo(object(), 0.55f); }

void Bomb::ExplodeObject() { startRoutine(Explode()); }

engine::Routine Bomb::Explode() {
    // The flag is set before the wait, so a second call during the fuse ends here and cannot start
    // another blast.
    if (hasCalledExplosion) co_return;
    hasCalledExplosion = true;
    co_await engine::WaitSeconds{timeToExplode};
    // From here onFuse() is false, since it needs the flag set and this count at 0.
    ++blasts_;
    // Read after the fuse, so a bomb that moved meanwhile blows up where it is now.
    const engine::Vec3 center = object().position();
    // The bomb is gone in its blast: its own shape and volume go, what hangs under it (the fireball)
    // stays.
    for (engine::Drawable* d : object().getComponents<engine::Drawable>()) d->setEnabled(false);
    for (engine::Collider* c : object().getComponents<engine::Collider>()) c->setEnabled(false);
    for (engine::BlobShadow* s : object().getComponents<engine::BlobShadow>()) s->setEnabled(false);
    // A thrown enemy with a figure falls as a body of its own (EnemyHealth), which takes the push
    // the blast gives its body over one physics step, all at once.
    Impact blast;
    blast.kind = Impact::Kind::Blast;
    blast.point = center;
    // Force times one physics step gives the impulse: 500 newtons over a step of 0.02 s make 10
    // newton-seconds.
    blast.power = powerOfExplosion * static_cast<float>(engine::Time::fixedDeltaTime());
    blast.radius = radiusOfExplosion;
    blast.upwards = kUpwardsModifier;
    for (const char* effect : {"Particles/Blast", "Particles/Debris", "Particles/Smoke"})
        engine::Particles::burst(effect, center, engine::Vec3(0, 1, 0));
    for (engine::Collider* c : engine::Physics::OverlapSphere(center, radiusOfExplosion)) {
        // Earlier pushes may have set off removals; those happen later, so every collider is still here.
        engine::SceneObject& o = c->object();
        engine::Body* body = o.getComponent<engine::Body>();
        // Only a Body on the collider's own object counts. Without one the object is passed over
        // before its tag is read, so it is neither pushed nor taken down.
        if (!body) continue;
        body->addExplosionForce(powerOfExplosion, center, radiusOfExplosion, kUpwardsModifier, engine::ForceMode::Force);
        if (o.tag() != "enemy") continue;
        if (EnemyHealth* health = o.getComponent<EnemyHealth>()) {
            // The knock has to come before the call that takes the enemy down, so that the fall
            // can start with this push.
            health->knock(blast);
            health->DisableWithDelay();
        } else {
            AppLogs::Warning("Bomb " + object().path() + ": \"" + o.path() + "\" is tagged enemy but has no EnemyHealth; not removed", true);
        }
    }
}

// "armed" means not yet set off: it turns false when the fuse starts, not when the blast comes.
nlohmann::json Bomb::dumpState() const { return {{"armed", !hasCalledExplosion}, {"blasts", blasts_}}; }

void Button::onTriggerEnter(engine::Collider& other) {
    if (other.object().tag() != "Bullet") return;
    engine::SceneObject* target = interactable.get();
    Interactable* slide = target ? target->getComponent<Interactable>() : nullptr;
    if (!slide) {
        AppLogs::Warning("Button " + object().path() + ": its interactable has no Interactable to set off", true);
        return;
    }
    // A later bullet invokes onPressed again but adds no distance, because the end point stays as
    // SetMoveDirection left it.
    slide->Interact();
    onPressed.invoke();
}

// Measures from where the object stands at the call, so calling it in mid-slide would move the end
// point. From (1, 2, 3) with a distance of 2, left ends at (1, 2, 1).
void Interactable::SetMoveDirection() {
    const engine::Vec3 p = object().position();
    const float d = amountToDeslocate;
    switch (moveDirection) {
        case Direction::up: finalPosition = p + engine::Vec3(0, d, 0); break;
        case Direction::down: finalPosition = p - engine::Vec3(0, d, 0); break;
        case Direction::left: finalPosition = p - engine::Vec3(0, 0, d); break;
        case Direction::right: finalPosition = p + engine::Vec3(0, 0, d); break;
        case Direction::forward: finalPosition = p + engine::Vec3(d, 0, 0); break;
        case Direction::back: finalPosition = p - engine::Vec3(d, 0, 0); break;
    }
}

void Interactable::onUpdate() {
    if (!moveable) return;
    object().setPosition(moveTowards(object().position(), finalPosition,
                                     amountToDeslocate * static_cast<float>(engine::Time::deltaTime())));
    // Comparing with exactly 0 works because moveTowards returns the target itself once the rest
    // fits in one step.
    if (glm::length(object().position() - finalPosition) == 0) moveable = false;
}

void ObjectDrop::onStart() {
    // The distance is read once, here, while DropObject reads the speed every frame. Without a
    // dropDistance the end point is the starting position, and a drop ends on its first update.
    const float distance = dropDistance ? dropDistance->Value() : 0.0f;
    finalPosition = object().position() - engine::Vec3(0, distance, 0);
}

void ObjectDrop::DropObject() {
    if (!fallable) return;
    if (glm::length(object().position() - finalPosition) > 0) {
        const float speed = dropSpeed ? dropSpeed->Value() : 0.0f;
        object().setPosition(moveTowards(object().position(), finalPosition, speed * static_cast<float>(engine::Time::deltaTime())));
    } else {
        // Reached on the update after the one that arrives, so dropping() stays true slightly
        // longer than the motion.
        fallable = false;
    }
}

void MoveFoward::onFixedUpdate() {
    const bool on = IsPlaying && IsPlaying->Value();
    engine::Body* body = object().getComponent<engine::Body>();
    // Without an enabled, dynamic body there is no velocity to drive, so the transform moves by a
    // fixed step and nothing needs stopping when play goes off.
    if (!body || body->isKinematic || !body->enabled()) {
        if (on) object().setPosition(object().position() + object().forward() * kStep);
        return;
    }
    // driving_ lets one more step through after play goes off, which takes out the forward speed;
    // after that the body is left alone.
    if (!on && !driving_) return;
    // Only the part along the axis is driven: what gravity and contacts do across it stays.
    const engine::Vec3 axis = object().forward();
    const engine::Vec3 v = body->velocity();
    // The step length as a speed: 0.5 units in a step of 0.02 s are 25 units per second.
    const float speed = on ? kStep / static_cast<float>(engine::Time::fixedDeltaTime()) : 0.0f;
    // Swaps the part along the axis for the wanted speed. With axis (0, 0, 1), velocity (1, -3, 4)
    // and speed 25 the result is (1, -3, 25).
    body->setVelocity(v - axis * glm::dot(v, axis) + axis * speed);
    driving_ = on;
}

void registerPropTypes() {
    engine::reflect<Bomb>("Bomb")
        .base<engine::Component>()
        .field("radiusOfExplosion", &Bomb::radiusOfExplosion).atLeast(0).unit("world units").tooltip("Reach of the blast.")
        .field("timeToExplode", &Bomb::timeToExplode).atLeast(0).unit("seconds").tooltip("Fuse, in game time.")
        .field("powerOfExplosion", &Bomb::powerOfExplosion).unit("newtons").tooltip("Explosion force at the centre.")
        .method("ExplodeObject", &Bomb::ExplodeObject);
    engine::reflect<Button>("Button")
        .base<engine::Component>()
        .field("interactable", &Button::interactable).tooltip("Object whose Interactable a bullet sets off.")
        .field("onPressed", &Button::onPressed).tooltip("Called when a bullet sets the interactable off.");
    // These numbers repeat the enum values in the header, and the two must change together.
    engine::reflectEnum<Interactable::Direction>(
        "Interactable.Direction", {{"up", 0}, {"down", 1}, {"left", 2}, {"right", 3}, {"forward", 4}, {"back", 5}});
    engine::reflect<Interactable>("Interactable")
        .base<engine::Component>()
        .field("amountToDeslocate", &Interactable::amountToDeslocate).unit("world units")
        .tooltip("Slide distance; also the speed per second, so a slide takes one second.")
        .field("moveDirection", &Interactable::moveDirection)
        .tooltip("up/down move y, left/right move z, forward/back move x.")
        .method("Interact", &Interactable::Interact);
    engine::reflect<ObjectDrop>("ObjectDrop")
        .base<engine::Component>()
        .field("dropDistance", &ObjectDrop::dropDistance).unit("world units").tooltip("How far it sinks.")
        .field("dropSpeed", &ObjectDrop::dropSpeed).unit("world units per second").tooltip("How fast it sinks.")
        .method("Drop", &ObjectDrop::Drop);
    engine::reflect<MoveFoward>("MoveFoward")
        .base<engine::Component>()
        .field("IsPlaying", &MoveFoward::IsPlaying).tooltip("Moves only while this reads true.");
}

}  // namespace game
