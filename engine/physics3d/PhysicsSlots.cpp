/*
 * Keeps the slots in which the world holds its state for each body and collider, and answers by id
 * what components ask of them. An id pairs a slot's index with a generation, and live() yields the
 * slot only while both fit, so calls made with an outdated id do nothing or return an empty
 * answer. Claiming takes a slot from the free list before growing the vector; releasing puts it
 * back at the head of that list. Growth can move the slots, so a slot pointer must not be held
 * across a claim.
 */
#include "engine/physics3d/PhysicsWorld.h"

#include "engine/physics3d/PhysicsBullet.h"

namespace engine {

using namespace physics3d;

namespace {
// Every slot handed out, in any world, has a generation of its own.
std::uint32_t nextGeneration = 0;
std::uint32_t freshGeneration() {
    // Zero is skipped when the counter wraps, because live() takes generation 0 as naming no slot.
    if (++nextGeneration == 0) ++nextGeneration;
    return nextGeneration;
}

// A free slot of `slots`, reset with a generation of its own: the head of the free list that
// `freeHead` starts (`none` when it is empty), else a new one at the end.
template <class Slot>
std::uint32_t claimSlot(std::vector<Slot>& slots, std::uint32_t& freeHead, std::uint32_t none) {
    std::uint32_t index = freeHead;
    if (index == none) {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    } else {
        // Read before the reset below wipes the link. With the head at 5 and slot 5 linking to 2,
        // this call returns 5 and the next one gets 2.
        freeHead = slots[index].nextFree;
    }
    slots[index] = Slot{};
    slots[index].generation = freshGeneration();
    return index;
}
}  // namespace

// --- the slots, and what the components ask of them -------------------------------------

PhysicsWorld::BodySlot* PhysicsWorld::live(BodyId id) const {
    // The index alone would find whatever uses the slot now: id {3, 7} yields null once slot 3 has
    // been claimed again with generation 9.
    if (id.generation == 0 || id.index >= bodySlots_.size()) return nullptr;
    const BodySlot& s = bodySlots_[id.index];
    return s.generation == id.generation ? const_cast<BodySlot*>(&s) : nullptr;
}

PhysicsWorld::ShapeSlot* PhysicsWorld::live(ShapeId id) const {
    if (id.generation == 0 || id.index >= shapeSlots_.size()) return nullptr;
    const ShapeSlot& s = shapeSlots_[id.index];
    return s.generation == id.generation ? const_cast<ShapeSlot*>(&s) : nullptr;
}

bool PhysicsWorld::registered(const Body& b) const {
    const BodySlot* s = live(b.id());
    // The owner is compared too, so a body that carries another body's id does not pass as
    // registered.
    return s && s->registered && s->owner == &b;
}

bool PhysicsWorld::registered(const Collider& c) const {
    const ShapeSlot* s = live(c.id());
    return s && s->registered && s->owner == &c;
}

btCollisionShape* PhysicsWorld::ShapeSlot::bulletShape() const {
    // Null when neither shape has been built, which bounds() checks for.
    return placed ? static_cast<btCollisionShape*>(placed.get()) : primitive.get();
}

// Keeps the slot when `id` is live and belongs to `b`; then the stored velocity survives unless
// `resetVelocity` is set. Otherwise a new slot is claimed and `velocity` is always taken. The
// caller must keep the returned id, as it may differ from the one passed in.
BodyId PhysicsWorld::addBody(Body& b, BodyId id, const Vec3& velocity, bool resetVelocity) {
    BodySlot* s = live(id);
    if (!s || s->owner != &b) {
        const std::uint32_t index = claimSlot(bodySlots_, freeBodies_, kNone);
        s = &bodySlots_[index];
        s->owner = &b;
        s->storedVelocity = velocity;
        id = {index, s->generation};
    } else if (resetVelocity) {
        s->storedVelocity = velocity;
    }
    addBody(b, id.index);
    return id;
}

void PhysicsWorld::removeBody(BodyId id) {
    if (BodySlot* s = live(id)) removeBody(*s->owner);
}

void PhysicsWorld::releaseBody(BodyId id) {
    BodySlot* s = live(id);
    if (!s) return;
    // Comes first because it needs the owner, which is cleared below.
    removeBody(*s->owner);
    // A Bullet body still waiting to leave Bullet's world goes with the leaving list.
    if (const auto at = static_cast<std::size_t>(s->leavingAt); s->leavingAt >= 0 && at < leaving_.size() && leaving_[at].body == id.index) {
        // Ownership moves to the list, so the reset below does not destroy a body that Bullet's
        // world still points to. The entry's index is cleared because the slot may soon serve
        // another body.
        leaving_[at].owned = std::move(s->rigid);
        leaving_[at].body = kNone;
    }
    s->rigid.reset();
    // From here every copy of the id is dead, even before the slot is claimed again.
    s->generation = 0;
    s->owner = nullptr;
    s->primary = nullptr;
    s->nextFree = freeBodies_;
    freeBodies_ = id.index;
}

ShapeId PhysicsWorld::addCollider(Collider& c, ShapeId id) {
    ShapeSlot* s = live(id);
    if (!s || s->owner != &c) {
        const std::uint32_t index = claimSlot(shapeSlots_, freeShapes_, kNone);
        s = &shapeSlots_[index];
        s->owner = &c;
        id = {index, s->generation};
    }
    addCollider(c, id.index);
    return id;
}

void PhysicsWorld::removeCollider(ShapeId id) {
    if (ShapeSlot* s = live(id)) removeCollider(*s->owner);
}

void PhysicsWorld::releaseCollider(ShapeId id) {
    ShapeSlot* s = live(id);
    if (!s) return;
    // Must run before the slot is blanked, which would lose the owner.
    removeCollider(*s->owner);
    *s = ShapeSlot{};
    s->nextFree = freeShapes_;
    freeShapes_ = id.index;
}

Body* PhysicsWorld::bodyOn(const SceneObject& o) const {
    for (auto& c : o.components())
        if (auto* b = physicsPart<Body>(c.get()); b && registered(*b)) return b;
    return nullptr;
}

bool PhysicsWorld::inWorld(BodyId id) const {
    const BodySlot* s = live(id);
    return s && s->inWorld;
}

btRigidBody* PhysicsWorld::rigidBody(BodyId id) const {
    const BodySlot* s = live(id);
    return s ? s->rigid.get() : nullptr;
}

Vec3 PhysicsWorld::velocity(BodyId id) const {
    const BodySlot* s = live(id);
    if (!s) return Vec3(0);
    // In the world, Bullet's value is the current one; the stored velocity answers only outside
    // it.
    if (s->inWorld && s->rigid) return vec(s->rigid->getLinearVelocity());
    return s->storedVelocity;
}

Vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    const BodySlot* s = live(id);
    if (s && s->inWorld && s->rigid) return vec(s->rigid->getAngularVelocity());
    return Vec3(0);
}

void PhysicsWorld::setVelocity(BodyId id, const Vec3& v) {
    BodySlot* s = live(id);
    if (!s) return;
    s->storedVelocity = v;
    // A kinematic body's velocity in Bullet is worked out from its movement, so only the stored
    // value changes for it.
    if (s->inWorld && s->rigid && !s->owner->isKinematic) {
        s->rigid->setLinearVelocity(bt(v));
        s->rigid->activate(true);
    }
}

void PhysicsWorld::addForce(BodyId id, const Vec3& force, ForceMode mode) {
    BodySlot* s = live(id);
    if (!s || !s->inWorld || !s->rigid || s->owner->isKinematic) return;
    btRigidBody& rb = *s->rigid;
    // An inverse mass of 0 gives m = 0, so modes scaled by mass then add nothing. With an inverse
    // mass of 0.5, m is 2, and an acceleration of 3 becomes a force of 6.
    const float m = rb.getInvMass() > 0 ? 1.0f / rb.getInvMass() : 0.0f;
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(bt(force)); break;
        case ForceMode::Acceleration: rb.applyCentralForce(bt(force * m)); break;
        case ForceMode::Impulse: rb.applyCentralImpulse(bt(force)); break;
        case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + bt(force)); break;
    }
    rb.activate(true);
}

void PhysicsWorld::addForceAtPosition(BodyId id, const Vec3& force, const Vec3& position, ForceMode mode) {
    BodySlot* s = live(id);
    if (!s || !s->inWorld || !s->rigid || s->owner->isKinematic) return;
    btRigidBody& rb = *s->rigid;
    const float m = rb.getInvMass() > 0 ? 1.0f / rb.getInvMass() : 0.0f;
    // Bullet wants the point relative to the centre of mass, in world axes: a push at x = 3 on a
    // body centred at x = 1 has an arm of 2.
    const btVector3 arm = bt(position) - rb.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: rb.applyForce(bt(force), arm); break;
        case ForceMode::Acceleration: rb.applyForce(bt(force * m), arm); break;
        case ForceMode::Impulse: rb.applyImpulse(bt(force), arm); break;
        // Goes through an impulse, unlike addForce(), so that the arm also adds spin. At mass 2, a
        // change of 3 is an impulse of 6, which alters the linear velocity by 3.
        case ForceMode::VelocityChange: rb.applyImpulse(bt(force * m), arm); break;
    }
    rb.activate(true);
}

bool PhysicsWorld::bounds(ShapeId id, Bounds& out) const {
    const ShapeSlot* s = live(id);
    btCollisionShape* placed = s ? s->bulletShape() : nullptr;
    // `out` is left untouched when there is no shape to measure.
    if (!placed) return false;
    btTransform pose;
    if (s->bulletObject) {
        // Bullet's pose is used where there is one, so a scene move not yet pushed to Bullet does
        // not show here.
        pose = s->bulletObject->getWorldTransform();
    } else {
        const SceneObject& o = s->owner->object();
        pose = btTransform(bt(o.rotation()), bt(o.position()));
    }
    btVector3 lo, hi;
    placed->getAabb(pose, lo, hi);
    out = Bounds::fromMinMax(vec(lo), vec(hi));
    return true;
}

}  // namespace engine
