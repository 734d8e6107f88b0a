#pragma once
#include "engine/core/Math.h"
#include "engine/object/Component.h"
#include "engine/physics3d/PhysicsId.h"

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

    ShapeId id() const { return id_; }

    Collider();
    ~Collider() override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    ShapeId id_;
};

}  // namespace engine
