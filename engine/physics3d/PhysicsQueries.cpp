/*
 * Answers ray and sphere queries through Bullet and carries gravity to its bodies. Both queries
 * call syncFromScene before anything else, then go out as the solid dynamic group with a full
 * mask, so the pair rules let them meet colliders of every kind, triggers included. The static
 * facade at the end looks the world up on each call and gives a plain answer when there is none.
 */
#include "engine/physics3d/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/physics3d/PhysicsBullet.h"

namespace engine {

using namespace physics3d;

// --- queries ----------------------------------------------------------------------------------

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
    syncFromScene();
    const float len = glm::length(direction);
    // Guards the division by `len` below; the negated test also turns away a NaN distance.
    if (len < 1e-9f || !(maxDistance > 0)) return false;
    const float reach = std::min(maxDistance, Physics::kUnlimited);
    // The direction's own length drops out: (0, 0, 2) with a reach of 10 ends 10 units along z,
    // and a hit at fraction 0.25 is then 2.5 away.
    const Vec3 to = origin + direction / len * reach;
    struct FirstCastable : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        // Refused here, a collider lets the ray go on to what lies behind it; dropping it after
        // the test would lose that hit.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            Collider* c = colliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return c && !c->ignoreRaycast && ClosestRayResultCallback::needsCollision(proxy);
        }
    } cb(bt(origin), bt(to));
    cb.m_collisionFilterGroup = kQueryGroup;
    cb.m_collisionFilterMask = kAll;
    world_->rayTest(bt(origin), bt(to), cb);
    if (!cb.hasHit()) return false;
    Collider* c = colliderOf(cb.m_collisionObject);
    if (!c) return false;
    hit.point = vec(cb.m_hitPointWorld);
    hit.normal = glm::normalize(vec(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * reach;
    hit.collider = c;
    return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius) {
    syncFromScene();
    std::vector<Collider*> found;
    if (!(radius > 0)) return found;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
    struct Collect : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self;
        std::vector<Collider*>& out;
        Collect(const btCollisionObject* s, std::vector<Collider*>& o) : self(s), out(o) {}
        // Bullet calls this for each contact point, with the probe on either side, so one collider
        // can come up several times and is kept once.
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            const btCollisionObject* other = a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
            if (Collider* c = colliderOf(other); c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
            return 0;
        }
    } cb(&probe, found);
    cb.m_collisionFilterGroup = kQueryGroup;
    cb.m_collisionFilterMask = kAll;
    world_->contactTest(&probe, cb);
    // Sorted by slot order, so the result does not hang on how Bullet walked its tree.
    std::sort(found.begin(), found.end(), [this](Collider* x, Collider* y) { return slot(*x).order < slot(*y).order; });
    return found;
}

Vec3 PhysicsWorld::gravity() const { return vec(world_->getGravity()); }

void PhysicsWorld::setGravity(const Vec3& g) {
    world_->setGravity(bt(g));
    // Bullet's own setGravity passes over sleeping bodies; without this loop they would rest on
    // under the old pull.
    for (auto& r : bodies_)
        if (Body* b = r.get(); b && b->useGravity && slot(*b).inWorld) {
            btRigidBody& rb = *slot(*b).rigid;
            rb.setGravity(bt(g));
            rb.activate(true);
        }
}

// --- facade -----------------------------------------------------------------------------------

SceneObject* RaycastHit::gameObject() const { return collider ? collider->objectPtr() : nullptr; }
Body* RaycastHit::body() const { return collider ? collider->attachedBody() : nullptr; }

// `hit` is written only when this returns true.
bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance) {
    auto* w = PhysicsWorld::find();
    return w && w->raycast(origin, direction, maxDistance, hit);
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius) {
    auto* w = PhysicsWorld::find();
    return w ? w->overlapSphere(center, radius) : std::vector<Collider*>{};
}

Vec3 Physics::gravity() {
    auto* w = PhysicsWorld::find();
    return w ? w->gravity() : Vec3(0, -9.81f, 0);
}

// Without a world the value is dropped, not kept for a later one.
void Physics::setGravity(const Vec3& g) {
    if (auto* w = PhysicsWorld::find()) w->setGravity(g);
}

}  // namespace engine
