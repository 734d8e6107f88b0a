#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/object/Component.h"
#include "engine/physics/ContactListeners.h"

class btCollisionShape;
class btCollisionObject;
class btCompoundShape;

namespace engine {

class Body;
class PhysicsWorld;

enum class ColliderShape { Box, Sphere, Capsule };

// A collision volume on its object, solid or a trigger. Sizes are in the object's local units and
// follow its world scale; a capsule stands along the object's up axis and its height includes
// both caps.
class Collider final : public Component {
public:
    ColliderShape shape = ColliderShape::Box;
    Vec3 center{0};
    Vec3 size{1};        // box
    float radius = 0.5f; // sphere, capsule
    float height = 2;    // capsule
    bool isTrigger = false;
    // Left out of ray casts, as objects on an "ignore ray cast" layer are: a bullet in flight must
    // not catch the aim ray of the next shot. Overlaps and contacts still see it.
    bool ignoreRaycast = false;

    // The enabled body on the same object, if any.
    Body* attachedBody() const;
    // World-space axis-aligned box around the volume.
    Bounds bounds() const;

    // --- physics internals -------------------------------------------------------------------
    btCollisionObject* collisionObject() const { return bulletObject_; }
    // The shape as placed on its object: the primitive at `center`, in world-scale units.
    btCollisionShape* bulletShape() const;
    btCollisionShape* primitive() const { return primitive_.get(); }
    Vec3 scaledCenter() const { return scaledCenter_; }
    float smallestHalfExtent() const { return smallestHalf_; }

    Collider();
    ~Collider() override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    friend class PhysicsWorld;
    friend class Body;
    void buildShape(const Vec3& worldScale);
    void dropShape();

    std::shared_ptr<btCollisionShape> primitive_;  // shared by every collider of the same size
    std::unique_ptr<btCompoundShape> placed_;
    std::unique_ptr<btCollisionObject> own_;  // when no body carries it
    btCollisionObject* bulletObject_ = nullptr;
    Vec3 builtScale_{0};
    Vec3 scaledCenter_{0};
    float smallestHalf_ = 0;
    Vec3 lastPos_{0};
    Quat lastRot_{1, 0, 0, 0};
    std::uint64_t poseSeenAt_ = 0;  // the pose clock when the scene pose was last looked at
    Body* body_ = nullptr;  // the body it belongs to in the world, kept by the world for the step's hot paths
    bool registered_ = false;
    ContactListeners listening_;
    std::uint64_t order_ = 0;  // registration order, so queries answer in a stable order
    std::size_t listed_ = 0;   // its place in the world's list of colliders, while registered
};

}  // namespace engine
