/*
 * Ties a collider's enabling, disabling and destruction to the physics world through the id
 * addCollider returns, and answers queries from that world, or with null or a fallback when it has
 * no object or world.
 */
#include "engine/physics3d/Collider.h"

#include "engine/object/SceneObject.h"
#include "engine/physics3d/PhysicsWorld.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
    if (auto* w = PhysicsWorld::find()) w->releaseCollider(id_);
}

Body* Collider::attachedBody() const {
    if (!objectPtr()) return nullptr;
    auto* w = PhysicsWorld::find();
    return w ? w->bodyOn(object()) : nullptr;
}

void Collider::onEnabled() {
    if (auto* w = PhysicsWorld::find()) id_ = w->addCollider(*this, id_);
}

void Collider::onDisabled() {
    if (auto* w = PhysicsWorld::find()) w->removeCollider(id_);
}

Bounds Collider::bounds() const {
    if (!objectPtr()) return {};
    Bounds b;
    if (auto* w = PhysicsWorld::find(); w && w->bounds(id_, b)) return b;
    // Without bounds from the world, only the transformed centre is used; size, radius and height
    // are ignored.
    const Vec3 c = object().transformPoint(center);
    return {c, Vec3(0)};
}

}  // namespace engine
