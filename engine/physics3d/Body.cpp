/*
 * Forwards a body's lifecycle, velocity and forces to the physics world, looked up afresh on each
 * call and addressed by id_. Enabling stores the id that addBody returns; disabling keeps it, so
 * the next enable passes it back, and destruction releases it. With no world, forces are dropped
 * but a set velocity is kept.
 */
#include "engine/physics3d/Body.h"

#include <nlohmann/json.hpp>

#include "engine/object/SceneObject.h"
#include "engine/physics3d/PhysicsWorld.h"

namespace engine {

Body::Body() = default;

Body::~Body() {
    if (auto* w = PhysicsWorld::find()) w->releaseBody(id_);
}

void Body::onEnabled() {
    // Each enable rereads initialVelocity until the first setVelocity call; after that velocity_
    // stands.
    if (!velocitySet_) velocity_ = initialVelocity;
    if (auto* w = PhysicsWorld::find()) id_ = w->addBody(*this, id_, velocity_, !velocitySet_);
}

void Body::onDisabled() {
    if (auto* w = PhysicsWorld::find()) w->removeBody(id_);
}

bool Body::inWorld() const {
    auto* w = PhysicsWorld::find();
    return w && w->inWorld(id_);
}

Vec3 Body::velocity() const {
    auto* w = PhysicsWorld::find();
    return w && w->holds(id_) ? w->velocity(id_) : velocity_;
}

Vec3 Body::angularVelocity() const {
    auto* w = PhysicsWorld::find();
    return w ? w->angularVelocity(id_) : Vec3(0);
}

void Body::setVelocity(const Vec3& v) {
    velocity_ = v;
    velocitySet_ = true;
    if (auto* w = PhysicsWorld::find()) w->setVelocity(id_, v);
}

void Body::addForce(const Vec3& force, ForceMode mode) {
    if (auto* w = PhysicsWorld::find()) w->addForce(id_, force, mode);
}

void Body::addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode) {
    if (auto* w = PhysicsWorld::find()) w->addForceAtPosition(id_, force, position, mode);
}

void Body::addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier, ForceMode mode) {
    const Vec3 at = object().position();
    const float distance = glm::length(at - center);
    if (radius > 0 && distance > radius) return;
    // Linear falloff: force 100, radius 10 and distance 4 give 60. A radius of zero or less means
    // full force at any distance.
    const float strength = radius > 0 ? force * (1.0f - distance / radius) : force;
    // Pushing from a point below the centre tilts every push upwards.
    const Vec3 from = center - Vec3(0, upwardsModifier, 0);
    Vec3 dir = at - from;
    const float len = glm::length(dir);
    // Too close to the push point there is no usable direction, and dividing could give NaN, so
    // push straight up.
    dir = len > 1e-6f ? dir / len : Vec3(0, 1, 0);
    addForce(dir * strength, mode);
}

nlohmann::json Body::dumpState() const {
    const Vec3 v = velocity();
    return {{"velocity", nlohmann::json::array({v.x, v.y, v.z})}};
}

}  // namespace engine
