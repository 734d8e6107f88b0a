#pragma once
#include <typeinfo>

#include "engine/core/Math.h"
#include "engine/object/Component.h"
#include "engine/physics3d/PhysicsId.h"

namespace engine {

class Collider;
class PhysicsWorld;

// The component as a `T` (Body or Collider, which nothing derives from), or null: the physics
// look at every component of an object that joins or leaves, and a type compare costs a small
// part of a dynamic_cast.
template <class T>
T* physicsPart(Component* c) {
    return c && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
}

// A rigid body on its object: dynamic (moved by the physics step) or kinematic (moved by its
// transform, pushing dynamic bodies and seen by triggers). Its shape is the first enabled
// collider of its object. What the physics keep of it lives in the world, behind its id.
class Body final : public Component {
public:
    float mass = 1;              // kilograms; 0 counts as a very light body
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0;              // per second: velocity scaled by 1 / (1 + drag * dt) each step
    bool freezeRotation = false; // no turning from contacts
    Vec3 initialVelocity{0};     // world units per second, set when the body enters the world

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    // As addForce, applied at the world point `position`: off the centre of mass it also turns
    // the body (unless its rotation is frozen). VelocityChange and Acceleration act as their
    // mass-scaled Impulse and Force.
    void addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = ForceMode::Force);
    // Pushes the body away from `center` (see docs/architecture.md for the rule and its units).
    void addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // In the world's step now (enabled, on an active object, in a running engine).
    bool inWorld() const;
    BodyId id() const { return id_; }

    nlohmann::json dumpState() const override;
    Body();
    ~Body() override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    BodyId id_;
    Vec3 velocity_{0};  // what velocity() tells while no world holds the body
    bool velocitySet_ = false;
};

}  // namespace engine
