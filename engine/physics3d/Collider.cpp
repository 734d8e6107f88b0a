#include "engine/physics3d/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/PhysicsWorld.h"

namespace engine {

namespace {
// Colliders of one kind and size share one Bullet shape, as a hand-written Bullet scene would: a
// crowd of five thousand capsules then reads one shape in the narrow phase, not five thousand
// scattered over the heap. A Bullet shape holds only its size, so sharing changes nothing else.
template <class Shape, class... Args>
std::shared_ptr<btCollisionShape> sharedShape(int kind, float a, float b, float c, Args&&... args) {
    // Through the shape's own aligned allocator, as Bullet expects.
    auto make = [&] { return std::shared_ptr<btCollisionShape>(new Shape(std::forward<Args>(args)...)); };
    if (std::isnan(a) || std::isnan(b) || std::isnan(c)) return make();  // no order among NaNs
    using Key = std::array<float, 3>;
    static std::map<std::pair<int, Key>, std::weak_ptr<btCollisionShape>> shapes;
    static std::size_t sweptAt = 16;
    const std::pair<int, Key> key{kind, Key{a, b, c}};
    auto& slot = shapes[key];
    if (auto shape = slot.lock()) return shape;
    auto shape = make();
    slot = shape;
    if (shapes.size() > 2 * sweptAt) {
        std::erase_if(shapes, [](const auto& kv) { return kv.second.expired(); });
        sweptAt = std::max<std::size_t>(16, shapes.size());
    }
    return shape;
}
}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
    if (registered_)
        if (auto* w = PhysicsWorld::find()) w->removeCollider(*this);
}

Body* Collider::attachedBody() const {
    if (!objectPtr()) return nullptr;
    for (auto& c : object().components())
        if (auto* b = physicsPart<Body>(c.get()); b && b->registered_) return b;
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
            primitive_ = sharedShape<btBoxShape>(0, half.x, half.y, half.z, btVector3(half.x, half.y, half.z));
            smallestHalf_ = std::min({half.x, half.y, half.z});
            break;
        }
        case ColliderShape::Sphere: {
            const float r = std::max(std::abs(radius) * std::max({s.x, s.y, s.z}), kSpeck);
            primitive_ = sharedShape<btSphereShape>(1, r, 0, 0, r);
            smallestHalf_ = r;
            break;
        }
        case ColliderShape::Capsule: {
            const float r = std::max(std::abs(radius) * std::max(s.x, s.z), kSpeck);
            const float h = std::abs(height) * s.y;
            const float length = std::max(0.0f, h - 2 * r);
            primitive_ = sharedShape<btCapsuleShape>(2, r, length, 0, r, length);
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
