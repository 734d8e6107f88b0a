#include "engine/physics3d/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/PhysicsBullet.h"

namespace engine {

using namespace physics3d;

namespace {
// Up to this many Bullet objects leave by Bullet's own search of its body list.
constexpr int kFewLeaving = 8;
}  // namespace

// --- membership -----------------------------------------------------------------------------

void PhysicsWorld::addCollider(Collider& c) {
    if (c.registered_) return;
    c.registered_ = true;
    c.order_ = nextOrder_++;
    c.listed_ = colliders_.size();
    colliders_.push_back(&c);
    dirty_.emplace_back(c.objectPtr());
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (!c.registered_) return;
    detach(c.object());
    unplace(c);  // in case its object no longer lists it
    c.registered_ = false;
    c.dropShape();
    Collider* last = colliders_.back();
    colliders_[c.listed_] = last;
    last->listed_ = c.listed_;
    colliders_.pop_back();
    contactsStale_ = true;
    dirty_.emplace_back(c.objectPtr());
}

bool PhysicsWorld::byOrder(const Collider* a, const Collider* b) { return a->order_ < b->order_; }

void PhysicsWorld::unplace(Collider& c) {
    auto at = std::lower_bound(placed_.begin(), placed_.end(), &c, byOrder);
    if (at != placed_.end() && *at == &c) placed_.erase(at);
}

void PhysicsWorld::addBody(Body& b) {
    if (b.registered_) return;
    b.registered_ = true;
    b.entry_ = bodies_.size();
    bodies_.emplace_back(&b);
    BodyEntry entry;
    entry.parent = b.object().parent();
    entry.watch = b.object().watchPose();
    bodyEntries_.push_back(entry);
    BodyPose pose;
    pose.body = &b;
    pose.object = b.objectPtr();
    bodyPoses_.push_back(pose);
    // The colliders already in the world now belong to a body: a different kind of party.
    detach(b.object());
    dirty_.emplace_back(b.objectPtr());
}

void PhysicsWorld::removeBody(Body& b) {
    if (!b.registered_) return;
    detach(b.object());
    b.registered_ = false;
    b.primary_ = nullptr;
    b.object().unwatchPose();
    bodies_[b.entry_] = nullptr;
    bodyEntries_[b.entry_] = BodyEntry{};
    bodyPoses_[b.entry_] = BodyPose{};
    ++holes_;
    dirty_.emplace_back(b.objectPtr());
}

void PhysicsWorld::detach(SceneObject& o) {
    for (auto& comp : o.components()) {
        if (auto* b = physicsPart<Body>(comp.get())) {
            if (b->inWorld_) {
                b->storedVelocity_ = vec(b->rigid_->getLinearVelocity());
                leave(*b->rigid_, nullptr, b);
                b->inWorld_ = false;
                if (b->registered_) bodyEntries_[b->entry_].rigid = nullptr;
            }
            if (b->rigid_) {
                b->rigid_->setCollisionShape(emptyShape_.get());
                b->rigid_->setUserPointer(nullptr);
            }
            b->primary_ = nullptr;
        } else if (auto* c = physicsPart<Collider>(comp.get())) {
            if (c->own_ && c->body_) --followers_;
            if (c->own_) unplace(*c);
            if (c->own_ && c->own_->getBroadphaseHandle()) {
                c->own_->setCollisionShape(emptyShape_.get());
                c->own_->setUserPointer(nullptr);
                btCollisionObject& own = *c->own_;
                leave(own, std::move(c->own_), nullptr);
            }
            c->own_.reset();
            c->bulletObject_ = nullptr;
            c->body_ = nullptr;
        }
    }
}

void PhysicsWorld::rebuild(SceneObject& o) {
    detach(o);
    flushLeaving();  // what is built again may be what just left
    Body* body = nullptr;
    std::vector<Collider*> cols;
    for (auto& comp : o.components()) {
        if (auto* b = physicsPart<Body>(comp.get()); b && b->registered_) body = b;
        if (auto* c = physicsPart<Collider>(comp.get()); c && c->registered_) cols.push_back(c);
    }
    const Vec3 scale = worldScale(o);
    const Vec3 pos = o.position();
    const Quat rot = o.rotation();
    const btTransform pose(bt(rot), bt(pos));
    for (Collider* c : cols) {
        c->body_ = body;
        c->buildShape(scale);
        c->lastPos_ = pos;
        c->lastRot_ = rot;
    }
    auto placeAlone = [&](Collider* c, Kind kind, int flags) {
        c->own_ = std::make_unique<btCollisionObject>();
        c->own_->setCollisionShape(c->bulletShape());
        c->own_->setWorldTransform(pose);
        c->own_->setUserPointer(c);
        c->own_->setCollisionFlags(flags | (c->isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        // A static collider never wakes: a pair of it and a sleeping body costs nothing.
        if (kind == Kind::Static) c->own_->setActivationState(ISLAND_SLEEPING);
        c->own_->setUserIndex(c->isTrigger ? kTriggerMark : 0);
        c->own_->setUserIndex2(static_cast<int>(o.slot()));
        c->bulletObject_ = c->own_.get();
        placed_.insert(std::lower_bound(placed_.begin(), placed_.end(), c, byOrder), c);
        world_->addCollisionObject(c->own_.get(), groupOf(kind, c->isTrigger), maskOf(kind, c->isTrigger));
    };
    if (!body) {
        for (Collider* c : cols) placeAlone(c, Kind::Static, btCollisionObject::CF_STATIC_OBJECT);
        return;
    }

    Collider* primary = cols.empty() ? nullptr : cols.front();
    body->primary_ = primary;
    btCollisionShape* shape = primary ? primary->bulletShape() : emptyShape_.get();
    const bool kinematic = body->isKinematic;
    const btScalar mass = kinematic ? 0 : std::max(body->mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic && primary) shape->calculateLocalInertia(mass, inertia);
    if (!body->rigid_) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        body->rigid_ = std::make_unique<btRigidBody>(info);
    }
    btRigidBody& rb = *body->rigid_;
    rb.setCollisionShape(shape);
    rb.setMassProps(mass, inertia);
    rb.updateInertiaTensor();
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    rb.setUserPointer(primary);
    rb.setUserIndex(primary && primary->isTrigger ? kTriggerMark : 0);
    rb.setUserIndex2(static_cast<int>(o.slot()));
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                           btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (primary && primary->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rb.setCollisionFlags(flags);
    rb.setActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rb.setFlags(body->useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    // Per-second drag as a per-step scale 1 / (1 + drag dt), in Bullet's (1 - d)^dt form.
    auto damping = [&](float drag) {
        if (drag <= 0) return btScalar(0);
        return btScalar(1.0 - std::pow(1.0 + drag * dt_, -1.0 / dt_));
    };
    rb.setDamping(damping(body->drag), damping(0.05f));
    rb.setAngularFactor(body->freezeRotation ? 0.0f : 1.0f);
    rb.setLinearVelocity(kinematic ? btVector3(0, 0, 0) : bt(body->storedVelocity_));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    if (primary) {
        rb.setCcdMotionThreshold(primary->smallestHalf_);
        rb.setCcdSweptSphereRadius(primary->smallestHalf_ * 0.9f);
    }
    const Kind kind = kinematic ? Kind::Kinematic : Kind::Dynamic;
    const bool trigger = primary && primary->isTrigger;
    world_->addRigidBody(&rb, groupOf(kind, trigger), maskOf(kind, trigger));
    rb.setGravity(body->useGravity ? world_->getGravity() : btVector3(0, 0, 0));
    if (primary) primary->bulletObject_ = &rb;
    body->inWorld_ = true;
    body->lastScale_ = scale;
    body->sweepFromSet_ = false;
    BodyEntry& entry = bodyEntries_[body->entry_];
    BodyPose& last = bodyPoses_[body->entry_];
    last.lastPos = pos;
    last.lastRot = rot;
    last.sweepFrom = pos;
    last.sweepHalf = primary ? primary->smallestHalf_ : 0;
    entry.rigid = &rb;
    entry.poseSeenAt = 0;
    entry.kinematic = kinematic;
    entry.hasPrimary = primary != nullptr;
    // Further colliders ride along with the body: they report contacts but do not push.
    for (std::size_t i = 1; i < cols.size(); ++i) {
        placeAlone(cols[i], kind, btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        ++followers_;
    }
}

void PhysicsWorld::leave(btCollisionObject& o, std::unique_ptr<btCollisionObject> owned, Body* body) {
    o.setUserIndex3(static_cast<int>(leaving_.size()));
    if (body) body->leavingAt_ = static_cast<int>(leaving_.size());
    leaving_.push_back({&o, std::move(owned), body});
}

void PhysicsWorld::orphan(Body& b) {
    const auto at = static_cast<std::size_t>(b.leavingAt_);
    b.leavingAt_ = -1;
    if (at >= leaving_.size() || leaving_[at].body != &b) return;
    leaving_[at].owned = std::move(b.rigid_);
    leaving_[at].body = nullptr;
}

void PhysicsWorld::flushLeaving() {
    if (leaving_.empty()) return;
    std::vector<Leaving> list = std::move(leaving_);
    leaving_.clear();
    const int count = static_cast<int>(list.size());
    // Each wakes what lies around it, as it would have on leaving, among what had not left by
    // then. When all of Bullet's world goes and no Bullet body of it stays with a body of the
    // scene, whom that wakes is lost with them.
    const bool everything = count == world_->getNumCollisionObjects();
    const bool kept = std::any_of(list.begin(), list.end(), [](const Leaving& l) { return l.body != nullptr; });
    if (!everything || kept)
        for (int i = 0; i < count; ++i) wakeAround(*broadphase_, *list[static_cast<std::size_t>(i)].object, i);
    // When every pair of the broad phase has a leaving side, all go in one walk: in any order, the
    // pair list ends empty. Otherwise each object's removal walks the pairs, as Bullet does.
    btOverlappingPairCache& pairs = *broadphase_->getOverlappingPairCache();
    btBroadphasePairArray& pairList = pairs.getOverlappingPairArray();
    bool allPairsGo = pairList.size() > 0;
    for (int i = 0; allPairsGo && i < pairList.size(); ++i) {
        const auto* a = static_cast<const btCollisionObject*>(pairList[i].m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pairList[i].m_pProxy1->m_clientObject);
        allPairsGo = a->getUserIndex3() >= 0 || b->getUserIndex3() >= 0;
    }
    if (allPairsGo) {
        struct Every : btOverlapCallback {
            bool processOverlap(btBroadphasePair&) override { return true; }
        } every;
        pairs.setInternalGhostPairCallback(nullptr);
        triggerPairs_.clear();
        pairs.processAllOverlappingPairs(&every, dispatcher_.get());
        pairs.setInternalGhostPairCallback(triggerPairsCallback_.get());
    }
    // Out of the dynamics world's list of bodies as its own removal takes them out (each swapped
    // with the last); more than a few are found by their place instead of a search from the front.
    btAlignedObjectArray<btRigidBody*>& movable = world_->getNonStaticRigidBodies();
    if (count <= kFewLeaving) {
        for (const Leaving& l : list)
            if (auto* rb = btRigidBody::upcast(l.object)) movable.remove(rb);
    } else {
        std::vector<int> place(list.size(), -1);
        for (int i = 0; i < movable.size(); ++i)
            if (const int at = movable[i]->getUserIndex3(); at >= 0) place[static_cast<std::size_t>(at)] = i;
        for (const int i : place) {
            if (i < 0) continue;
            const int lastAt = movable.size() - 1;
            movable.swap(i, lastAt);
            movable.pop_back();
            if (i < lastAt)
                if (const int moved = movable[i]->getUserIndex3(); moved >= 0) place[static_cast<std::size_t>(moved)] = i;
        }
    }
    for (Leaving& l : list) {
        world_->btCollisionWorld::removeCollisionObject(l.object);
        l.object->setUserIndex3(-1);
        if (l.body) l.body->leavingAt_ = -1;
    }
}

void PhysicsWorld::compactBodies() {
    if (holes_ == 0) return;
    std::size_t to = 0;
    for (std::size_t from = 0; from < bodyPoses_.size(); ++from) {
        Body* b = bodyPoses_[from].body;
        if (!b) continue;
        if (to != from) {
            bodies_[to] = bodies_[from];
            bodyEntries_[to] = bodyEntries_[from];
            bodyPoses_[to] = bodyPoses_[from];
            b->entry_ = to;
        }
        ++to;
    }
    bodies_.resize(to);
    bodyEntries_.resize(to);
    bodyPoses_.resize(to);
    holes_ = 0;
}

}  // namespace engine
