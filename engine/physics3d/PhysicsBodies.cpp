#include "engine/physics3d/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/PhysicsBroadphase.h"
#include "engine/physics3d/PhysicsBullet.h"

namespace engine {

using namespace physics3d;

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

// Up to this many Bullet objects leave by Bullet's own search of its body list.
constexpr int kFewLeaving = 8;
}  // namespace

void PhysicsWorld::buildShape(ShapeSlot& slot, const Collider& c, const Vec3& worldScale) {
    const Vec3 s = glm::abs(worldScale);
    slot.builtScale = worldScale;
    // Sizes were checked at load; code may still set nonsense, which becomes a speck, not a crash.
    constexpr float kSpeck = 1e-4f;
    switch (c.shape) {
        case ColliderShape::Box: {
            const Vec3 half = glm::max(glm::abs(c.size) * s * 0.5f, Vec3(kSpeck));
            slot.primitive = sharedShape<btBoxShape>(0, half.x, half.y, half.z, btVector3(half.x, half.y, half.z));
            slot.smallestHalf = std::min({half.x, half.y, half.z});
            break;
        }
        case ColliderShape::Sphere: {
            const float r = std::max(std::abs(c.radius) * std::max({s.x, s.y, s.z}), kSpeck);
            slot.primitive = sharedShape<btSphereShape>(1, r, 0, 0, r);
            slot.smallestHalf = r;
            break;
        }
        case ColliderShape::Capsule: {
            const float r = std::max(std::abs(c.radius) * std::max(s.x, s.z), kSpeck);
            const float h = std::abs(c.height) * s.y;
            const float length = std::max(0.0f, h - 2 * r);
            slot.primitive = sharedShape<btCapsuleShape>(2, r, length, 0, r, length);
            slot.smallestHalf = r;
            break;
        }
    }
    slot.scaledCenter = c.center * worldScale;
    // A centred volume is the primitive itself, which keeps it convex: Bullet's continuous
    // detection only sweeps convex shapes.
    slot.placed.reset();
    if (slot.scaledCenter == Vec3(0)) return;
    slot.placed = std::make_unique<btCompoundShape>(false, 1);
    btTransform at;
    at.setIdentity();
    at.setOrigin(bt(slot.scaledCenter));
    slot.placed->addChildShape(at, slot.primitive.get());
}

void PhysicsWorld::dropShape(ShapeSlot& s) {
    s.own.reset();
    s.bulletObject = nullptr;
    s.placed.reset();
    s.primitive.reset();
}

// --- membership -----------------------------------------------------------------------------

void PhysicsWorld::addCollider(Collider& c, std::uint32_t index) {
    ShapeSlot& s = shapeSlots_[index];
    if (s.registered) return;
    s.registered = true;
    s.order = nextOrder_++;
    s.listed = colliders_.size();
    colliders_.push_back(&c);
    dirty_.emplace_back(c.objectPtr());
}

void PhysicsWorld::removeCollider(Collider& c) {
    ShapeSlot& s = slot(c);
    if (!s.registered) return;
    detach(c.object());
    unplace(c);  // in case its object no longer lists it
    s.registered = false;
    dropShape(s);
    Collider* last = colliders_.back();
    colliders_[s.listed] = last;
    slot(*last).listed = s.listed;
    colliders_.pop_back();
    contactsStale_ = true;
    dirty_.emplace_back(c.objectPtr());
}

bool PhysicsWorld::byOrder(const Collider* a, const Collider* b) const { return slot(*a).order < slot(*b).order; }

void PhysicsWorld::unplace(Collider& c) {
    auto at = std::lower_bound(placed_.begin(), placed_.end(), &c, [this](const Collider* x, const Collider* y) { return byOrder(x, y); });
    if (at != placed_.end() && *at == &c) placed_.erase(at);
}

void PhysicsWorld::addBody(Body& b, std::uint32_t index) {
    BodySlot& s = bodySlots_[index];
    if (s.registered) return;
    s.registered = true;
    s.entry = bodies_.size();
    bodies_.emplace_back(&b);
    BodyEntry entry;
    entry.object = b.objectPtr();
    entry.parent = b.object().parent();
    bodyEntries_.push_back(entry);
    BodyPose pose;
    pose.body = index;
    pose.object = b.objectPtr();
    bodyPoses_.push_back(pose);
    // The colliders already in the world now belong to a body: a different kind of party.
    detach(b.object());
    dirty_.emplace_back(b.objectPtr());
}

void PhysicsWorld::removeBody(Body& b) {
    BodySlot& s = slot(b);
    if (!s.registered) return;
    detach(b.object());
    s.registered = false;
    s.primary = nullptr;
    bodies_[s.entry] = nullptr;
    bodyEntries_[s.entry] = BodyEntry{};
    bodyPoses_[s.entry] = BodyPose{};
    ++holes_;
    dirty_.emplace_back(b.objectPtr());
}

void PhysicsWorld::detach(SceneObject& o) {
    for (auto& comp : o.components()) {
        if (auto* b = physicsPart<Body>(comp.get())) {
            BodySlot* s = live(b->id());
            if (!s || s->owner != b) continue;
            if (s->inWorld) {
                s->storedVelocity = vec(s->rigid->getLinearVelocity());
                leave(*s->rigid, nullptr, b->id().index);
                s->inWorld = false;
                if (s->registered) bodyEntries_[s->entry].rigid = nullptr;
            }
            if (s->rigid) {
                s->rigid->setCollisionShape(emptyShape_.get());
                s->rigid->setUserPointer(nullptr);
            }
            s->primary = nullptr;
        } else if (auto* c = physicsPart<Collider>(comp.get())) {
            ShapeSlot* s = live(c->id());
            if (!s || s->owner != c) continue;
            if (s->own && s->body) --followers_;
            if (s->own) unplace(*c);
            if (s->own && s->own->getBroadphaseHandle()) {
                s->own->setCollisionShape(emptyShape_.get());
                s->own->setUserPointer(nullptr);
                btCollisionObject& own = *s->own;
                leave(own, std::move(s->own), kNone);
            }
            s->own.reset();
            s->bulletObject = nullptr;
            s->body = nullptr;
        }
    }
}

void PhysicsWorld::rebuild(SceneObject& o) {
    detach(o);
    flushLeaving();  // what is built again may be what just left
    Body* body = nullptr;
    std::vector<Collider*> cols;
    for (auto& comp : o.components()) {
        if (auto* b = physicsPart<Body>(comp.get()); b && registered(*b)) body = b;
        if (auto* c = physicsPart<Collider>(comp.get()); c && registered(*c)) cols.push_back(c);
    }
    const Vec3 scale = worldScale(o);
    const Vec3 pos = o.position();
    const Quat rot = o.rotation();
    const btTransform pose(bt(rot), bt(pos));
    for (Collider* c : cols) {
        ShapeSlot& s = slot(*c);
        s.body = body;
        buildShape(s, *c, scale);
        s.lastPos = pos;
        s.lastRot = rot;
    }
    auto placeAlone = [&](Collider* c, Kind kind, int flags) {
        ShapeSlot& s = slot(*c);
        s.own = std::make_unique<btCollisionObject>();
        btCollisionObject& own = *s.own;
        own.setCollisionShape(s.bulletShape());
        own.setWorldTransform(pose);
        own.setUserPointer(c);
        own.setCollisionFlags(flags | (c->isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        // A static collider never wakes: a pair of it and a sleeping body costs nothing.
        if (kind == Kind::Static) own.setActivationState(ISLAND_SLEEPING);
        own.setUserIndex(c->isTrigger ? kTriggerMark : 0);
        own.setUserIndex2(static_cast<int>(o.slot()));
        s.bulletObject = &own;
        s.seenChanges = kNever;
        placed_.insert(std::lower_bound(placed_.begin(), placed_.end(), c, [this](const Collider* x, const Collider* y) { return byOrder(x, y); }), c);
        world_->addCollisionObject(&own, groupOf(kind, c->isTrigger), maskOf(kind, c->isTrigger));
    };
    if (!body) {
        for (Collider* c : cols) placeAlone(c, Kind::Static, btCollisionObject::CF_STATIC_OBJECT);
        return;
    }

    Collider* primary = cols.empty() ? nullptr : cols.front();
    ShapeSlot* primaryShape = primary ? &slot(*primary) : nullptr;
    BodySlot& bs = slot(*body);
    bs.primary = primary;
    btCollisionShape* shape = primaryShape ? primaryShape->bulletShape() : emptyShape_.get();
    const bool kinematic = body->isKinematic;
    const btScalar mass = kinematic ? 0 : std::max(body->mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic && primary) shape->calculateLocalInertia(mass, inertia);
    if (!bs.rigid) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        bs.rigid = std::make_unique<btRigidBody>(info);
    }
    btRigidBody& rb = *bs.rigid;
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
    rb.setLinearVelocity(kinematic ? btVector3(0, 0, 0) : bt(bs.storedVelocity));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    if (primary) {
        rb.setCcdMotionThreshold(primaryShape->smallestHalf);
        rb.setCcdSweptSphereRadius(primaryShape->smallestHalf * 0.9f);
    }
    const Kind kind = kinematic ? Kind::Kinematic : Kind::Dynamic;
    const bool trigger = primary && primary->isTrigger;
    world_->addRigidBody(&rb, groupOf(kind, trigger), maskOf(kind, trigger));
    rb.setGravity(body->useGravity ? world_->getGravity() : btVector3(0, 0, 0));
    if (primaryShape) primaryShape->bulletObject = &rb;
    bs.inWorld = true;
    bs.lastScale = scale;
    bs.sweepFromSet = false;
    BodyEntry& entry = bodyEntries_[bs.entry];
    BodyPose& last = bodyPoses_[bs.entry];
    last.lastPos = pos;
    last.lastRot = rot;
    last.sweepFrom = pos;
    last.sweepHalf = primaryShape ? primaryShape->smallestHalf : 0;
    entry.rigid = &rb;
    entry.seenChanges = kNever;
    entry.kinematic = kinematic;
    entry.hasPrimary = primary != nullptr;
    // Further colliders ride along with the body: they report contacts but do not push.
    for (std::size_t i = 1; i < cols.size(); ++i) {
        placeAlone(cols[i], kind, btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        ++followers_;
    }
}

void PhysicsWorld::leave(btCollisionObject& o, std::unique_ptr<btCollisionObject> owned, std::uint32_t body) {
    o.setUserIndex3(static_cast<int>(leaving_.size()));
    if (body != kNone) bodySlots_[body].leavingAt = static_cast<int>(leaving_.size());
    leaving_.push_back({&o, std::move(owned), body});
}

void PhysicsWorld::flushLeaving() {
    if (leaving_.empty()) return;
    // The pair list read below must hold the pairs of what joined so far.
    broadphase_->settle();
    std::vector<Leaving> list = std::move(leaving_);
    leaving_.clear();
    const int count = static_cast<int>(list.size());
    // Each wakes what lies around it, as it would have on leaving, among what had not left by
    // then. When all of Bullet's world goes and no Bullet body of it stays with a body of the
    // scene, whom that wakes is lost with them.
    const bool everything = count == world_->getNumCollisionObjects();
    const bool kept = std::any_of(list.begin(), list.end(), [](const Leaving& l) { return l.body != kNone; });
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
        if (l.body != kNone) bodySlots_[l.body].leavingAt = -1;
    }
}

void PhysicsWorld::compactBodies() {
    if (holes_ == 0) return;
    std::size_t to = 0;
    for (std::size_t from = 0; from < bodyPoses_.size(); ++from) {
        const std::uint32_t b = bodyPoses_[from].body;
        if (b == kNone) continue;
        if (to != from) {
            bodies_[to] = bodies_[from];
            bodyEntries_[to] = bodyEntries_[from];
            bodyPoses_[to] = bodyPoses_[from];
            bodySlots_[b].entry = to;
        }
        ++to;
    }
    bodies_.resize(to);
    bodyEntries_.resize(to);
    bodyPoses_.resize(to);
    holes_ = 0;
}

}  // namespace engine
