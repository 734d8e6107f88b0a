#include "engine/physics3d/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/PhysicsWorld.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
    if (registered_)
        if (auto* w = PhysicsWorld::find()) w->removeCollider(*this);
}

Body* Collider::attachedBody() const {
    if (!objectPtr()) return nullptr;
    for (auto& c : object().components())
        if (auto* b = dynamic_cast<Body*>(c.get()); b && b->registered_) return b;
    return nullptr;
}

btCollisionShape* Collider::bulletShape() const {
    return placed_ ? static_cast<btCollisionShape*>(placed_.get()) : primitive_.get();
}

void Collider::onEnabled() {
    if (auto* w = PhysicsWorld::find()) w->addCollider(*this);
}

void Collider::onDisabled() {
    if (auto* w = PhysicsWorld::find()) w->removeCollider(*this);
}

void Collider::buildShape(const Vec3& worldScale) {
    const Vec3 s = glm::abs(worldScale);
    builtScale_ = worldScale;
    // Sizes were checked at load; code may still set nonsense, which becomes a speck, not a crash.
    constexpr float kSpeck = 1e-4f;
    switch (shape) {
        case ColliderShape::Box: {
            const Vec3 half = glm::max(glm::abs(size) * s * 0.5f, Vec3(kSpeck));
            primitive_ = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
            smallestHalf_ = std::min({half.x, half.y, half.z});
            break;
        }
        case ColliderShape::Sphere: {
            const float r = std::max(std::abs(radius) * std::max({s.x, s.y, s.z}), kSpeck);
            primitive_ = std::make_unique<btSphereShape>(r);
            smallestHalf_ = r;
            break;
        }
        case ColliderShape::Capsule: {
            const float r = std::max(std::abs(radius) * std::max(s.x, s.z), kSpeck);
            const float h = std::abs(height) * s.y;
            primitive_ = std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
            smallestHalf_ = r;
            break;
        }
    }
    scaledCenter_ = center * worldScale;
    // A centred volume is the primitive itself, which keeps it convex: Bullet's continuous
    // detection only sweeps convex shapes.
    placed_.reset();
    if (scaledCenter_ == Vec3(0)) return;
    placed_ = std::make_unique<btCompoundShape>(false, 1);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(scaledCenter_.x, scaledCenter_.y, scaledCenter_.z));
    placed_->addChildShape(at, primitive_.get());
}

void Collider::dropShape() {
    own_.reset();
    bulletObject_ = nullptr;
    placed_.reset();
    primitive_.reset();
}

Bounds Collider::bounds() const {
    if (!objectPtr()) return {};
    if (btCollisionShape* placed = bulletShape()) {
        btTransform pose;
        if (bulletObject_) {
            pose = bulletObject_->getWorldTransform();
        } else {
            const Quat q = object().rotation();
            const Vec3 p = object().position();
            pose = btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
        }
        btVector3 lo, hi;
        placed->getAabb(pose, lo, hi);
        return Bounds::fromMinMax(Vec3(lo.x(), lo.y(), lo.z()), Vec3(hi.x(), hi.y(), hi.z()));
    }
    const Vec3 c = object().transformPoint(center);
    return {c, Vec3(0)};
}

}  // namespace engine
