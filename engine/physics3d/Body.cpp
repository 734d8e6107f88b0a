#include "engine/physics3d/Body.h"

#include <btBulletDynamicsCommon.h>

#include <nlohmann/json.hpp>

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/PhysicsWorld.h"

namespace engine {

namespace {
btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
}  // namespace

Body::Body() = default;

Body::~Body() {
    auto* w = PhysicsWorld::find();
    if (!w) return;
    if (registered_) w->removeBody(*this);
    if (leavingAt_ >= 0) w->orphan(*this);
}

void Body::onEnabled() {
    if (!velocitySet_) storedVelocity_ = initialVelocity;
    if (auto* w = PhysicsWorld::find()) w->addBody(*this);
}

void Body::onDisabled() {
    if (auto* w = PhysicsWorld::find()) w->removeBody(*this);
}

Vec3 Body::velocity() const {
    if (inWorld_ && rigid_) return vec(rigid_->getLinearVelocity());
    return storedVelocity_;
}

Vec3 Body::angularVelocity() const {
    if (inWorld_ && rigid_) return vec(rigid_->getAngularVelocity());
    return Vec3(0);
}

void Body::setVelocity(const Vec3& v) {
    storedVelocity_ = v;
    velocitySet_ = true;
    if (inWorld_ && rigid_ && !isKinematic) {
        rigid_->setLinearVelocity(bt(v));
        rigid_->activate(true);
    }
}

void Body::addForce(const Vec3& force, ForceMode mode) {
    if (!inWorld_ || !rigid_ || isKinematic) return;
    const float m = rigid_->getInvMass() > 0 ? 1.0f / rigid_->getInvMass() : 0.0f;
    switch (mode) {
        case ForceMode::Force: rigid_->applyCentralForce(bt(force)); break;
        case ForceMode::Acceleration: rigid_->applyCentralForce(bt(force * m)); break;
        case ForceMode::Impulse: rigid_->applyCentralImpulse(bt(force)); break;
        case ForceMode::VelocityChange: rigid_->setLinearVelocity(rigid_->getLinearVelocity() + bt(force)); break;
    }
    rigid_->activate(true);
}

void Body::addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode) {
    if (!inWorld_ || !rigid_ || isKinematic) return;
    const float m = rigid_->getInvMass() > 0 ? 1.0f / rigid_->getInvMass() : 0.0f;
    const btVector3 arm = bt(position) - rigid_->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: rigid_->applyForce(bt(force), arm); break;
        case ForceMode::Acceleration: rigid_->applyForce(bt(force * m), arm); break;
        case ForceMode::Impulse: rigid_->applyImpulse(bt(force), arm); break;
        case ForceMode::VelocityChange: rigid_->applyImpulse(bt(force * m), arm); break;
    }
    rigid_->activate(true);
}

void Body::addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier, ForceMode mode) {
    const Vec3 at = object().position();
    const float distance = glm::length(at - center);
    if (radius > 0 && distance > radius) return;
    const float strength = radius > 0 ? force * (1.0f - distance / radius) : force;
    // Pushing from a point below the centre tilts every push upwards.
    const Vec3 from = center - Vec3(0, upwardsModifier, 0);
    Vec3 dir = at - from;
    const float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : Vec3(0, 1, 0);
    addForce(dir * strength, mode);
}

nlohmann::json Body::dumpState() const {
    const Vec3 v = velocity();
    return {{"velocity", nlohmann::json::array({v.x, v.y, v.z})}};
}

}  // namespace engine
