#pragma once
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Object.h"

namespace engine {

class Body;
class Collider;
class SceneObject;

// A solid contact as one party sees it: the other party and where they touch.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    Body* body = nullptr;          // its body, if any
    SceneObject* gameObject = nullptr;
    Vec3 point{0};                 // a contact point in world space
    Vec3 normal{0, 1, 0};          // pointing from the other party towards this one
    Vec3 relativeVelocity{0};      // this party's velocity minus the other's
};

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    SceneObject* gameObject() const;
    Body* body() const;
};

// Queries on the 3D physics world as the last physics step left it, with every transform moved
// by code since then taken into account.
struct Physics {
    // Longest ray a cast of "unlimited" length tests; far beyond any level.
    static constexpr float kUnlimited = 1.0e6f;
    // First collider along the ray, triggers included; false when nothing is hit.
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity());
    // Every collider touching the sphere, triggers included, each once, in the order they joined
    // the world.
    static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius);
    static Vec3 gravity();
    static void setGravity(const Vec3& g);
};

}  // namespace engine
