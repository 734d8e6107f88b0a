/*
 * Describes Body and Collider to the reflection system, with limits, units and tooltips, and adds
 * the 3D physics world as a subsystem. Each field pairs a text name with a member pointer, so the
 * two names may differ. The same call goes on to register the 2D types, so one call covers both.
 */
#include "engine/physics3d/PhysicsTypes.h"

#include "engine/data/Reflection.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/PhysicsWorld.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

void registerPhysics3DTypes() {
    // The numbers must match the declaration order of ColliderShape: Box 0, Sphere 1, Capsule 2.
    reflectEnum<ColliderShape>("ColliderShape", {{"Box", 0}, {"Sphere", 1}, {"Capsule", 2}});
    // Mass may be 0 because PhysicsWorld::rebuild raises a dynamic body's mass to at least 1e-4.
    // "velocity" binds to initialVelocity, not to the live velocity() that contacts report. With
    // drag 1 and a step of 0.02, velocity is scaled by 1 / 1.02, about 0.98.
    reflect<Body>("Body")
        .base<Component>()
        .field("mass", &Body::mass).atLeast(0).unit("kilograms")
        .tooltip("Mass of the body; 0 counts as a very light body.")
        .field("isKinematic", &Body::isKinematic)
        .tooltip("Moved by its transform only: pushes dynamic bodies, is not pushed, and is seen by triggers.")
        .field("useGravity", &Body::useGravity)
        .tooltip("Falls under the world's gravity.")
        .field("drag", &Body::drag).atLeast(0).unit("per second")
        .tooltip("Velocity is scaled by 1 / (1 + drag x step) every physics step.")
        .field("freezeRotation", &Body::freezeRotation)
        .tooltip("Contacts never turn the body.")
        .field("velocity", &Body::initialVelocity).unit("world units per second")
        .tooltip("Velocity the body starts with.");
    reflect<Collider>("Collider")
        .base<Component>()
        .field("shape", &Collider::shape)
        .tooltip("Box, Sphere or Capsule (standing along the object's up axis).")
        .field("center", &Collider::center)
        .tooltip("Centre of the volume in the object's own space.")
        .field("size", &Collider::size).above(0)
        .tooltip("Box edges in the object's own units.")
        .field("radius", &Collider::radius).above(0)
        .tooltip("Sphere or capsule radius in the object's own units.")
        .field("height", &Collider::height).above(0)
        .tooltip("Capsule height, caps included.")
        .field("isTrigger", &Collider::isTrigger)
        .tooltip("A volume that reports what enters, stays and leaves, and pushes nothing.")
        .field("ignoreRaycast", &Collider::ignoreRaycast)
        .tooltip("Ray casts pass through it (as on an ignore-ray-cast layer); contacts and overlaps still count.");

    // PhysicsWorld::find looks this subsystem up by type; without it, Physics::Raycast returns
    // false and OverlapSphere an empty list.
    Subsystems::add("physics3d", -50, [] { return std::make_unique<PhysicsWorld>(); });
    registerPhysics2DTypes();
}

}  // namespace engine
