#include "engine/physics3d/PhysicsWorld.h"

#include "engine/physics/ContactDelivery.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/physics3d/PhysicsHeap.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {
btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

Vec3 worldScale(const SceneObject& o) {
    const Mat4 m = o.worldMatrix();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

// World poses of the objects of one pass, with the last parent's pose kept: the bodies of a level
// share a few segment parents, and working a parent's pose out again for each child is most of
// the cost of finding that nothing moved. The products are those of SceneObject::position(),
// rotation() and worldMatrix(), in the same order, so the results match them bit for bit.
class PoseCache {
public:
    struct Pose {
        Vec3 position;
        Quat rotation;
        // What the world scale follows: the object's own scale and its parent's axis lengths.
        // Comparing these is enough to see that the scale did not change, without the matrix.
        Vec3 localScale;
        Vec3 parentScale;
    };
    Pose of(const SceneObject& o) {
        const SceneObject* parent = o.parent();
        if (!parent) return {o.localPosition(), o.localRotation(), o.localScale(), Vec3(1)};
        use(*parent);
        return {Vec3(world_ * Vec4(o.localPosition(), 1)), rotation_ * o.localRotation(), o.localScale(), parentScale_};
    }
    // The world scale as worldScale() works it out.
    Vec3 scaleOf(const SceneObject& o) {
        const SceneObject* parent = o.parent();
        if (!parent) return lengths(o.localMatrix());
        use(*parent);
        return lengths(world_ * o.localMatrix());
    }
    // `o` has just moved: forget the parent's pose if it hangs below `o` (or is `o`).
    void moved(const SceneObject& o) {
        for (const SceneObject* p = parent_; p; p = p->parent())
            if (p == &o) {
                parent_ = nullptr;
                return;
            }
    }
    const Mat4& parentWorld() const { return world_; }
    const Mat4& parentInverse() {
        if (!inverseValid_) {
            inverse_ = glm::inverse(world_);
            inverseValid_ = true;
        }
        return inverse_;
    }
    const Quat& parentRotation() const { return rotation_; }
    const Quat& parentRotationInverse() {
        if (!rotationInverseValid_) {
            rotationInverse_ = glm::inverse(rotation_);
            rotationInverseValid_ = true;
        }
        return rotationInverse_;
    }
    // Makes `parent` the cached one (for writing a child's pose).
    void use(const SceneObject& parent) {
        if (&parent == parent_) return;
        parent_ = &parent;
        world_ = parent.worldMatrix();
        rotation_ = parent.rotation();
        parentScale_ = lengths(world_);
        inverseValid_ = false;
        rotationInverseValid_ = false;
    }

private:
    static Vec3 lengths(const Mat4& m) { return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))}; }
    const SceneObject* parent_ = nullptr;
    Mat4 world_{1};
    Mat4 inverse_{1};
    Vec3 parentScale_{1};
    bool inverseValid_ = false;
    Quat rotation_{1, 0, 0, 0};
    Quat rotationInverse_{1, 0, 0, 0};
    bool rotationInverseValid_ = false;
};

Collider* colliderOf(const btCollisionObject* o) { return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr; }

// Solid contacts count from this distance on (Bullet keeps points a little apart as touching);
// triggers only on real overlap.
constexpr btScalar kSolidTouch = 0.01f;
constexpr int kAll = -1;

using Kind = PhysicsWorld::Kind;
constexpr int kContactPool = 128;
// Up to this many Bullet objects leave by Bullet's own search of its body list.
constexpr int kFewLeaving = 8;

// The pair rules by kind: solid contacts need a dynamic body on one side, trigger contacts a body
// of any kind on one side.
bool pairReports(Kind ka, bool triggerA, Kind kb, bool triggerB) {
    if (!triggerA && !triggerB) return ka == Kind::Dynamic || kb == Kind::Dynamic;
    return ka != Kind::Static || kb != Kind::Static;
}

// The broad phase's groups, one bit for each kind of party, solid or trigger; each mask holds the
// groups the pair rules let it meet, so that pairs that can never report (static with static, a
// solid kinematic with a solid static) never enter the broad phase's pair list.
int groupOf(Kind k, bool trigger) {
    const int index = k == Kind::Dynamic ? 0 : k == Kind::Kinematic ? 1 : 2;
    return 1 << (index * 2 + (trigger ? 1 : 0));
}
int maskOf(Kind k, bool trigger) {
    int mask = 0;
    for (Kind other : {Kind::Dynamic, Kind::Kinematic, Kind::Static})
        for (bool t : {false, true})
            if (pairReports(k, trigger, other, t)) mask |= groupOf(other, t);
    return mask;
}
// Queries go as a solid dynamic party, which every mask lets in.
const int kQueryGroup = groupOf(Kind::Dynamic, false);
// Bullet objects of triggers carry this in their first user index (what the trigger groups say,
// read without reaching for the broad-phase proxy).
constexpr int kTriggerMark = 1;

// Wakes every sleeping body whose box meets `o`'s, grown a little: Bullet leaves a body asleep
// when what it rests on moves or goes. `gone`: objects still in the broad phase that count as
// removed already (see PhysicsWorld::flushLeaving).
void wakeAround(btBroadphaseInterface& broadphase, const btCollisionObject& o, int gone = -1) {
    const btBroadphaseProxy* h = o.getBroadphaseHandle();
    if (!h) return;
    struct Wake : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        int gone = -1;
        bool process(const btBroadphaseProxy* p) override {
            auto* other = static_cast<btCollisionObject*>(p->m_clientObject);
            if (other == self || other->isStaticOrKinematicObject() || other->isActive()) return true;
            if (const int at = other->getUserIndex3(); at >= 0 && at < gone) return true;
            other->activate(true);
            return true;
        }
    } wake;
    wake.self = &o;
    wake.gone = gone;
    const btVector3 grow(0.1f, 0.1f, 0.1f);
    broadphase.aabbTest(h->m_aabbMin - grow, h->m_aabbMax + grow, wake);
}
}  // namespace

// Bullet's own dispatcher skips every pair of two non-dynamic objects, which would hide a
// kinematic bullet from a switch's trigger; the pair rules decide instead. Trigger pairs get no
// narrow phase and no manifold here: the broad phase's pair list tells the world which pairs
// hold a trigger (as ghost objects are told), and the world tests those itself, only when one
// side is awake, right after the solid pairs.
class PhysicsWorld::PairDispatcher : public btCollisionDispatcher {
public:
    PairDispatcher(btCollisionConfiguration* config, PhysicsWorld& world) : btCollisionDispatcher(config), world_(world) {
        setNearCallback(&PairDispatcher::nearPair);
    }
    // Asked of every pair each step, so it reads only what Bullet holds, and only the object
    // itself: the broad phase let the pair in by the pair rules (the groups); left out are pairs
    // asleep, trigger pairs (the first user index marks a trigger, as its group does) and two
    // colliders of one object (the second user index names the object).
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!a->isActive() && !b->isActive()) return false;
        if (!a->getUserPointer() || !b->getUserPointer()) return false;
        if ((a->getUserIndex() | b->getUserIndex()) & kTriggerMark) return false;
        return a->getUserIndex2() != b->getUserIndex2();
    }
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info, btDispatcher* d) override {
        world_.tested_.clear();
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, d);
        world_.testTriggerPairs();
    }
    // A manifold that goes takes its pair's contact with it: the gather must not carry it over.
    void releaseManifold(btPersistentManifold* m) override {
        world_.released_.emplace_back(m, m->m_companionIdA);
        btCollisionDispatcher::releaseManifold(m);
    }

private:
    // Bullet's own pass over a pair, noting the manifolds of the pairs it tested: the others kept
    // what they held (see gatherContacts).
    static void nearPair(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto& self = static_cast<PairDispatcher&>(d);
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!self.needsCollision(a, b)) return;
        defaultNearCallback(pair, d, info);
        if (!pair.m_algorithm) return;
        self.scratch_.resizeNoInitialize(0);
        pair.m_algorithm->getAllContactManifolds(self.scratch_);
        // With its place in the dispatcher's list, which the gather follows (its order changes
        // little from step to step, so the contacts come out nearly sorted).
        const bool shared = self.scratch_.size() > 1;
        for (int i = 0; i < self.scratch_.size(); ++i) self.world_.noteTested(*self.scratch_[i], shared);
    }
    PhysicsWorld& world_;
    btManifoldArray scratch_;
};

// Bullet's dynamics world, without two walks over every object per step that the engine's own
// lists make short: the search for awake kinematic bodies (whose velocity the step works out from
// their move), and the hand-over of poses to motion states, which the engine's bodies have none of.
class PhysicsWorld::Dynamics : public btDiscreteDynamicsWorld {
public:
    Dynamics(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c, PhysicsWorld& world)
        : btDiscreteDynamicsWorld(d, b, s, c), world_(world) {}

protected:
    // The first thing of a step. Every rigid body in Bullet's world is one of the engine's (it
    // adds them all); should that not hold, Bullet's own walks find them, this step.
    void saveKinematicState(btScalar step) override {
        kinematic_.clear();
        int bodies = 0;
        for (const BodyEntry& e : world_.bodyEntries_) {
            if (!e.rigid) continue;
            ++bodies;
            if (e.kinematic) kinematic_.push_back(e.rigid);
        }
        ours_ = bodies == m_nonStaticRigidBodies.size();
        if (!ours_) return btDiscreteDynamicsWorld::saveKinematicState(step);
        for (btRigidBody* b : kinematic_)
            if (b->getActivationState() != ISLAND_SLEEPING && b->isKinematicObject()) b->saveKinematicState(step);
    }
    // The engine makes its bodies without a motion state and gives them none.
    void synchronizeMotionStates() override {
        if (!ours_) btDiscreteDynamicsWorld::synchronizeMotionStates();
    }

private:
    PhysicsWorld& world_;
    std::vector<btRigidBody*> kinematic_;
    bool ours_ = false;  // as of the step's start
};

// Keeps the world's list of the broad phase's pairs that hold a trigger.
class PhysicsWorld::TriggerPairs : public btOverlappingPairCallback {
public:
    explicit TriggerPairs(PhysicsWorld& world) : world_(world) {}
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        Collider* ca = colliderOf(a);
        Collider* cb = colliderOf(b);
        if (ca && cb && (ca->isTrigger || cb->isTrigger)) world_.triggerPairs_.push_back({a, b});
        return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override {
        const auto* a = p0->m_clientObject;
        const auto* b = p1->m_clientObject;
        auto& list = world_.triggerPairs_;
        for (std::size_t i = 0; i < list.size(); ++i)
            if ((list[i].a == a && list[i].b == b) || (list[i].a == b && list[i].b == a)) {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher*) override {
        const auto* o = p->m_clientObject;
        std::erase_if(world_.triggerPairs_, [&](const TriggerPair& t) { return t.a == o || t.b == o; });
    }

private:
    PhysicsWorld& world_;
};

// Declared in the header, defined before the constructor so that every compiler sees it whole.
struct PhysicsWorld::Awake {
    btTransform pose;
    std::size_t index;
};

PhysicsWorld::PhysicsWorld() {
    PhysicsHeap::install();
    emptyShape_ = std::make_unique<btEmptyShape>();
    // Bullet's default pools hold 4,096 manifolds and 4,096 pair algorithms, 4.4 MB written
    // through at every start; a level has a few dozen contacts at a time. A bigger scene outgrows
    // the pools and Bullet allocates the rest one by one, once per pair that starts touching.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kContactPool;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPool;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<PairDispatcher>(config_.get(), *this);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    triggerPairsCallback_ = std::make_unique<TriggerPairs>(*this);
    broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(triggerPairsCallback_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<Dynamics>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get(), *this);
    world_->setGravity(btVector3(0, -9.81f, 0));
    // Only what is awake moves: the rest have their boxes updated when code moves them.
    world_->setForceUpdateAllAabbs(false);
}

namespace {
// The last engine asked and its world: every body and collider asks on joining and leaving, and
// the engine's search of its subsystems is a cast per subsystem. Only a world found is kept, and
// a world that goes forgets itself, so no engine made later at the same place finds a stale one.
const Engine* lastEngine = nullptr;
PhysicsWorld* lastWorld = nullptr;
}  // namespace

PhysicsWorld::~PhysicsWorld() {
    flushLeaving();
    // Components that outlive the world (template copies never in a scene) must not reach it.
    for (Collider* c : colliders_) {
        if (c->bulletObject_ && c->bulletObject_->getBroadphaseHandle()) world_->removeCollisionObject(c->bulletObject_);
        c->registered_ = false;
    }
    for (auto& r : bodies_)
        if (Body* b = r.get()) {
            if (b->inWorld_) world_->removeRigidBody(b->rigid_.get());
            b->inWorld_ = false;
            b->registered_ = false;
        }
    // Bullet's world removes what is left when it goes, and must not tell the list then.
    broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
    if (lastWorld == this) {
        lastWorld = nullptr;
        lastEngine = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::find() {
    if (!Engine::exists()) return nullptr;
    Engine& engine = Engine::current();
    if (&engine == lastEngine && lastWorld) return lastWorld;
    lastWorld = engine.subsystem<PhysicsWorld>();
    lastEngine = lastWorld ? &engine : nullptr;
    return lastWorld;
}

void PhysicsWorld::shutdown(Engine&) {
    contacts_.clear();
    indexed_ = false;
    dirty_.clear();
}

PhysicsWorld::Kind PhysicsWorld::kindOf(const Collider& c) {
    Body* b = c.bulletObject_ ? c.body_ : c.attachedBody();
    if (!b) return Kind::Static;
    return b->isKinematic ? Kind::Kinematic : Kind::Dynamic;
}

bool PhysicsWorld::reports(const Collider& a, const Collider& b) {
    if (a.objectPtr() == b.objectPtr()) return false;
    return pairReports(kindOf(a), a.isTrigger, kindOf(b), b.isTrigger);
}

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

bool PhysicsWorld::stale(const Contacts::value_type& kv) {
    const Collider* a = kv.second.a.get();
    const Collider* b = kv.second.b.get();
    return !a || !b || !a->registered_ || !b->registered_ || keyOf(*a, *b) != kv.first;
}

void PhysicsWorld::settleContacts() {
    if (!contactsStale_ || delivering_) return;
    contactsStale_ = false;
    if (std::erase_if(contacts_, stale) > 0) indexed_ = false;
}

// --- the step ---------------------------------------------------------------------------------

bool PhysicsWorld::syncFromScene(bool stepStarts) {
    flushLeaving();
    compactBodies();
    settleContacts();
    auto dirty = std::move(dirty_);
    dirty_.clear();
    rebuilt_.clear();
    for (auto& r : dirty)
        if (SceneObject* o = r.get(); o && rebuilt_.insert(o).second) rebuild(*o);
    return pushTransforms(stepStarts);
}

bool PhysicsWorld::pushTransforms(bool stepStarts) {
    PoseCache poses;
    bool rebuilt = false;
    // A dynamic body's sweep starts where the step finds it: where the last pull or push put it,
    // which its pose entry keeps (BodyPose::sweepFrom), so that a body at rest is not even looked at
    // in Bullet. The turn within one step is left out (the sweep uses the end orientation
    // throughout), which keeps this cheap. A kinematic body sweeps from its pose before the
    // frame's first move, and joins the step's movers here.
    if (stepStarts) movers_.clear();
    std::size_t index = 0;
    auto startSweep = [&](Body& b) {
        if (stepStarts && b.sweepFromSet_) movers_.push_back(index);
    };
    // What has not moved since it was last looked at (its chain holds no newer pose tick) is
    // passed by without working out its world pose: a sleeping pile, the level's static parts.
    // The object's own ticks are read from its watch slot, and its parent's chain (a few segment
    // objects that many bodies share) once for a run of bodies with the same parent: a body at
    // rest costs no look at its object.
    const std::uint64_t now = SceneObject::poseClock();
    const SceneObject* lastParent = nullptr;
    std::uint64_t lastParentTick = 0;
    for (; index < bodyEntries_.size(); ++index) {
        BodyEntry& e = bodyEntries_[index];
        if (!e.rigid) continue;
        bool unmoved = SceneObject::watchedTick(e.watch) <= e.poseSeenAt;
        if (unmoved && e.parent) {
            if (e.parent != lastParent) {
                lastParent = e.parent;
                lastParentTick = e.parent->newestPoseTick();
            }
            unmoved = lastParentTick <= e.poseSeenAt;
        }
        e.poseSeenAt = now;
        if (!unmoved) {
            e.parent = bodyPoses_[index].object->parent();
            lastParent = nullptr;  // what follows may move things
        }
        if (unmoved) {
            if (!e.kinematic) continue;
            Body* b = bodyPoses_[index].body;
            if (!b->sweepFromSet_) {
                const btTransform& t = b->rigid_->getWorldTransform();
                b->sweepFromPos_ = vec(t.getOrigin());
                b->sweepFromRot_ = quat(t.getRotation());
                b->sweepFromSet_ = true;
                b->sweepKeepsTurn_ = true;
            }
            startSweep(*b);
            continue;
        }
        BodyPose& last = bodyPoses_[index];
        Body* b = last.body;
        SceneObject& o = *last.object;
        const auto [pos, rot, localScale, parentScale] = poses.of(o);
        const bool still = pos == last.lastPos && rot == last.lastRot && localScale == b->lastLocalScale_ &&
                           parentScale == b->lastParentScale_;
        if (!still) {
            b->lastLocalScale_ = localScale;
            b->lastParentScale_ = parentScale;
            if (b->primary_ && poses.scaleOf(o) != b->lastScale_) {
                rebuild(o);
                rebuilt = true;
                continue;
            }
        }
        btRigidBody& rb = *e.rigid;
        if (e.kinematic && !b->sweepFromSet_) {
            b->sweepFromPos_ = vec(rb.getWorldTransform().getOrigin());
            b->sweepFromRot_ = quat(rb.getWorldTransform().getRotation());
            b->sweepFromSet_ = true;
            b->sweepKeepsTurn_ = true;
        }
        if (still || (pos == last.lastPos && rot == last.lastRot)) {
            if (e.kinematic) startSweep(*b);
            continue;
        }
        const btTransform pose(bt(rot), bt(pos));
        rb.setWorldTransform(pose);
        // A kinematic body keeps its last pose as the interpolation pose, from which the step
        // works out its velocity; a dynamic one is simply put there.
        if (!e.kinematic) rb.setInterpolationWorldTransform(pose);
        rb.activate(true);
        world_->updateSingleAabb(&rb);
        last.lastPos = pos;
        last.lastRot = rot;
        if (e.kinematic) startSweep(*b);
        else last.sweepFrom = pos;
    }
    for (Collider* c : placed_) {
        SceneObject& o = c->object();
        if (o.newestPoseTick() <= c->poseSeenAt_) continue;
        c->poseSeenAt_ = now;
        const auto [pos, rot, localScale, parentScale] = poses.of(o);
        (void)localScale;
        (void)parentScale;
        // A resized collider is built again even where it stands (its chain changed, so this is
        // asked only then).
        if (!c->body_ && poses.scaleOf(o) != c->builtScale_) {
            dirty_.emplace_back(&o);
            continue;
        }
        if (pos == c->lastPos_ && rot == c->lastRot_) continue;
        // What rested on it or is in its way now wakes, from where it was and where it is.
        if (!c->body_) wakeAround(*broadphase_, *c->own_);
        c->own_->setWorldTransform(btTransform(bt(rot), bt(pos)));
        world_->updateSingleAabb(c->own_.get());
        if (!c->body_) wakeAround(*broadphase_, *c->own_);
        c->lastPos_ = pos;
        c->lastRot_ = rot;
    }
    if (!dirty_.empty()) {
        auto again = std::move(dirty_);
        dirty_.clear();
        for (auto& d : again)
            if (SceneObject* o = d.get()) rebuild(*o);
        rebuilt = true;
    }
    return !stepStarts || !rebuilt;
}

void PhysicsWorld::pullTransforms() {
    // First the awake bodies' poses, in a walk as short as Bullet's own users write it: each body
    // is a read or two of memory that is rarely in cache, and a short walk has many of them under
    // way at once. Working out each object's pose between those reads would wait for every one.
    awake_.clear();
    for (std::size_t index = 0; index < bodyEntries_.size(); ++index) {
        const BodyEntry& e = bodyEntries_[index];
        if (!e.rigid || e.kinematic || !e.rigid->isActive()) continue;
        awake_.push_back({e.rigid->getWorldTransform(), index});
    }
    PoseCache poses;
    // The kinematic movers came from the push, in the bodies' order; the dynamic ones join them
    // here, and the two are put back in that order for the sweeps.
    const std::size_t kinematicMovers = movers_.size();
    for (std::size_t k = 0; k < awake_.size(); ++k) {
        const std::size_t index = awake_[k].index;
        const btTransform& t = awake_[k].pose;
        BodyEntry& e = bodyEntries_[index];
        BodyPose& last = bodyPoses_[index];
        SceneObject& o = *last.object;
        const Vec3 p = vec(t.getOrigin());
        // Slower than half its own size per step, the step's overlap test cannot miss anything.
        if (e.hasPrimary && glm::length(p - last.sweepFrom) > last.sweepHalf) movers_.push_back(index);
        else last.sweepFrom = p;
        const Quat q = quat(t.getRotation());
        // What setPosition/setRotation and position()/rotation() would do, with the parent's
        // pose worked out once instead of four times; the read-back must be bit-exact with
        // position() so that the next push sees no move.
        if (SceneObject* parent = o.parent()) {
            poses.use(*parent);
            const Mat4& pw = poses.parentWorld();
            const Quat& pr = poses.parentRotation();
            o.setLocalPosition(Vec3(poses.parentInverse() * Vec4(p, 1)));
            o.setLocalRotation(poses.parentRotationInverse() * q);
            last.lastPos = Vec3(pw * Vec4(o.localPosition(), 1));
            last.lastRot = pr * o.localRotation();
        } else {
            o.setLocalPosition(p);
            o.setLocalRotation(q);
            last.lastPos = p;
            last.lastRot = q;
        }
        if (o.childCount() > 0) poses.moved(o);
        // The pose just written is the one the next push would read back: nothing to look at.
        e.poseSeenAt = SceneObject::poseClock();
    }
    if (kinematicMovers > 0 && kinematicMovers < movers_.size())
        std::inplace_merge(movers_.begin(), movers_.begin() + static_cast<std::ptrdiff_t>(kinematicMovers), movers_.end());
    if (followers_ == 0) return;
    // Colliders following a body go to where the step left it.
    for (Collider* c : placed_) {
        if (!c->body_) continue;
        SceneObject& o = c->object();
        c->own_->setWorldTransform(btTransform(bt(o.rotation()), bt(o.position())));
        world_->updateSingleAabb(c->own_.get());
        c->lastPos_ = o.position();
        c->lastRot_ = o.rotation();
    }
}

void PhysicsWorld::fixedStep(Engine&, double dt) {
    dt_ = dt;
    // The push notes the kinematic movers as it goes; after a rebuild they are noted again here.
    if (!syncFromScene(true)) {
        movers_.clear();
        for (std::size_t i = 0; i < bodyEntries_.size(); ++i)
            if (const BodyEntry& e = bodyEntries_[i]; e.rigid && e.kinematic && bodyPoses_[i].body->sweepFromSet_) movers_.push_back(i);
    }
    world_->stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    ++steps_;
    pullTransforms();
    bool samePairs = false;
    Contacts now = gatherContacts(samePairs);
    sweepFastMovers(now);  // and clears every body's sweep start
    deliver(std::move(now), samePairs);
}

bool PhysicsWorld::silent(Collider& a, Collider& b, Component::ContactHook stay) {
    return listeners(a.listening_, a.object(), stay) == 0 && listeners(b.listening_, b.object(), stay) == 0;
}

PhysicsWorld::PairKey PhysicsWorld::keyOf(const Collider& a, const Collider& b) {
    return a.order_ < b.order_ ? PairKey{a.order_, b.order_} : PairKey{b.order_, a.order_};
}

void PhysicsWorld::testTriggerPairs() {
    // What a trigger pair reports: a real overlap, as of the step's collision pass.
    struct Overlap : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                                 int) override {
            touching = touching || p.getDistance() < 0;
            return 0;
        }
    };
    for (TriggerPair& t : triggerPairs_) {
        // Two sides asleep or still have not moved since the last test.
        if (t.tested && !t.a->isActive() && !t.b->isActive()) continue;
        t.tested = true;
        Collider* ca = colliderOf(t.a);
        Collider* cb = colliderOf(t.b);
        t.touching = false;
        if (!ca || !cb || !reports(*ca, *cb)) continue;
        Overlap overlap;
        world_->contactPairTest(t.a, t.b, overlap);
        t.touching = overlap.touching;
    }
}

void PhysicsWorld::noteTested(btPersistentManifold& m, bool shared) {
    // Written where it stays: a note built aside and copied in stalls on its own fresh stores.
    Tested& t = tested_.emplace_back();
    t.index = m.m_index1a;
    t.entry = m.m_companionIdA;
    t.shared = shared;
    t.manifold = &m;
    t.a = colliderOf(m.getBody0());
    t.b = colliderOf(m.getBody1());
    t.touching = false;
    t.point = Vec3(0);
    t.normal = Vec3(0, 1, 0);
    int best = -1;
    btScalar deepest = 0;
    for (int p = 0; p < m.getNumContacts(); ++p) {
        const btScalar d = m.getContactPoint(p).getDistance();
        if (d > kSolidTouch) continue;
        if (best < 0 || d < deepest) {
            best = p;
            deepest = d;
        }
    }
    if (best >= 0) {
        const btManifoldPoint& pt = m.getContactPoint(best);
        t.touching = true;
        t.point = vec(pt.getPositionWorldOnB());
        t.normal = vec(pt.m_normalWorldOnB);
    }
}

// The step's contacts, sorted by pair. A solid pair Bullet tested this step reads its manifold;
// one it left alone (both sides asleep) kept its manifold as it was, and so its contact is the
// last step's, carried over without a look at the manifold or the colliders: at rest, a pile
// costs one look at its list entry. A manifold that went since takes its contact with it.
PhysicsWorld::Contacts PhysicsWorld::gatherContacts(bool& samePairs) {
    // The lists keep their room from step to step (a big scene's list would otherwise be fresh
    // memory, page by page, twice a step).
    settleContacts();
    Contacts& now = fresh_;
    now.clear();
    samePairs = false;
    const bool listenersStood = listenersAt_ == Component::liveChanges();
    listenersAt_ = Component::liveChanges();
    // A step without sweeps (they may add pairs) whose pairs are the last step's: the list is
    // brought up to date where it stands, and the delivery tells each pair's stay from it.
    auto asItStands = [&] {
        samePairs = true;
        released_.clear();
        Contacts all = std::move(contacts_);
        contacts_.clear();
        return all;
    };
    if (!fullGather_ && listenersStood && movers_.empty() && updateIndexed()) return asItStands();
    for (const TriggerPair& t : triggerPairs_) {
        if (!t.touching) continue;
        Collider* ca = colliderOf(t.a);
        Collider* cb = colliderOf(t.b);
        if (!ca || !cb) continue;
        now.emplace_back(keyOf(*ca, *cb), triggerContact(*ca, *cb));
    }
    // In the dispatcher's order: each manifold has its own place in that list.
    const int manifolds = dispatcher_->getNumManifolds();
    byPlace_.assign(static_cast<std::size_t>(manifolds), -1);
    for (std::size_t i = 0; i < tested_.size(); ++i)
        if (const int index = tested_[i].index; index >= 0 && index < manifolds)
            byPlace_[static_cast<std::size_t>(index)] = static_cast<int>(i);
    std::vector<PairKey>& apart = apart_;  // pairs tested this step that do not touch
    apart.clear();
    for (const int i : byPlace_) {
        if (i < 0) continue;
        const Tested& t = tested_[static_cast<std::size_t>(i)];
        // Only solid pairs that pass the pair rules have manifolds (see PairDispatcher).
        Collider* ca = t.a;
        Collider* cb = t.b;
        if (!ca || !cb) continue;
        const PairKey key = keyOf(*ca, *cb);
        if (!t.touching) {
            apart.push_back(key);
            continue;
        }
        Contact c;
        const bool swap = cb->order_ < ca->order_;
        c.a = swap ? cb : ca;
        c.b = swap ? ca : cb;
        c.point = t.point;
        c.normal = swap ? -t.normal : t.normal;
        c.flipped = swap;
        c.staySilent = silent(*ca, *cb, Component::CollisionStay);
        c.manifold = t.manifold;
        now.emplace_back(key, c);
    }
    auto byKey = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(now.begin(), now.end(), byKey)) std::sort(now.begin(), now.end(), byKey);
    std::sort(apart.begin(), apart.end());
    std::sort(released_.begin(), released_.end());
    if (!fullGather_ && movers_.empty() && updateInPlace(now, apart, listenersStood)) {
        if (!indexed_) index(contacts_);
        return asItStands();
    }
    // The last step's solid contacts of the pairs left alone, merged in by pair.
    Contacts all = std::move(spare_);
    all.clear();
    all.reserve(now.size() + contacts_.size());
    auto fresh = now.begin();
    for (const auto& [k, c] : contacts_) {
        if (!c.manifold) continue;
        while (fresh != now.end() && fresh->first < k) all.push_back(*fresh++);
        if (fresh != now.end() && fresh->first == k) continue;  // tested, and touching
        if (ended(k, c, apart)) continue;
        all.emplace_back(k, c);
        if (!listenersStood) listenAgain(all.back().second);
    }
    released_.clear();
    all.insert(all.end(), fresh, now.end());
    return all;
}

// The last step's list with this step's tested contacts written over their pairs' entries, as
// long as that is what the merge in gatherContacts would make of it: false as soon as a pair
// starts or ends, or one pair holds several manifolds (the merge keeps one entry for those). What
// it wrote by then is what the merge takes anyway (the fresh contact of a tested pair).
bool PhysicsWorld::updateInPlace(const Contacts& fresh, const std::vector<PairKey>& apart, bool listenersStood) {
    auto f = fresh.begin();
    const PairKey* previous = nullptr;
    for (std::size_t i = 0; i < contacts_.size(); ++i) {
        auto& [k, c] = contacts_[i];
        if (previous && *previous == k) return false;
        previous = &k;
        if (f != fresh.end() && f->first < k) return false;  // a pair that starts
        if (f != fresh.end() && f->first == k) {
            if (std::next(f) != fresh.end() && std::next(f)->first == k) return false;
            // A pair whose manifold was let go and made again within the step: the new one is
            // told its place (see indexed_).
            if (btPersistentManifold* m = f->second.manifold; m != c.manifold) {
                if (m) m->m_companionIdA = static_cast<int>(i);
                if (!c.manifold) --looseEntries_;
                if (!m) ++looseEntries_;
            }
            c = f->second;
            ++f;
            continue;
        }
        // Left alone this step: it stands as it was, unless it ended.
        if (!c.manifold) return false;  // a trigger pair that no longer overlaps
        if (ended(k, c, apart)) return false;
        if (!listenersStood) listenAgain(c);
    }
    return f == fresh.end();
}

// The same as updateInPlace, without building the step's list: each tested manifold finds its
// contact by the place it was told, so that a step looks at neither the colliders nor the pairs
// Bullet left alone. False as soon as a pair starts or ends, or one pair holds several manifolds;
// what it wrote by then is what the merge takes anyway (the fresh contact of a tested pair), and
// the caller goes the long way. Only asked while no one's listeners changed since the last gather: a
// silent contact's stay then stays silent.
bool PhysicsWorld::updateIndexed() {
    if (!indexed_) return false;
    for (const auto& [m, entry] : released_)
        if (holds(entry, m)) return false;  // a contact whose manifold went
    for (const Tested& t : tested_) {
        if (!t.a || !t.b) continue;  // never a contact (see gatherContacts)
        if (t.shared) return false;
        const bool held = holds(t.entry, t.manifold);
        if (held != t.touching) return false;  // a pair that starts or ends
        if (!held) continue;
        Contact& c = contacts_[static_cast<std::size_t>(t.entry)].second;
        c.point = t.point;
        c.normal = c.flipped ? -t.normal : t.normal;
        // A hook found not overridden at its first call stops listening while the live components
        // stand: a contact that was listened to asks again, as a fresh one would.
        if (!c.staySilent) c.staySilent = silent(*t.a, *t.b, Component::CollisionStay);
    }
    // Trigger contacts are few: each touching pair's is made as the gather makes it, and put over
    // its entry, found by pair. Every contact without a manifold must be one of them.
    std::size_t found = 0;
    for (const TriggerPair& t : triggerPairs_) {
        if (!t.touching) continue;
        Collider* ca = colliderOf(t.a);
        Collider* cb = colliderOf(t.b);
        if (!ca || !cb) continue;
        const PairKey key = keyOf(*ca, *cb);
        auto at = std::lower_bound(contacts_.begin(), contacts_.end(), key, [](const auto& e, const PairKey& k) { return e.first < k; });
        if (at == contacts_.end() || at->first != key || at->second.manifold) return false;
        at->second = triggerContact(*ca, *cb);
        ++found;
    }
    return found == looseEntries_;
}

// The contact of a trigger pair whose shapes overlap, as the gather makes it.
PhysicsWorld::Contact PhysicsWorld::triggerContact(Collider& ca, Collider& cb) {
    Contact c;
    const bool swap = cb.order_ < ca.order_;
    c.a = swap ? &cb : &ca;
    c.b = swap ? &ca : &cb;
    c.trigger = true;
    c.staySilent = silent(ca, cb, Component::TriggerStay);
    return c;
}

// Tells every solid contact's manifold its place in the list (see indexed_). Asked before the
// list is delivered, while every manifold in it stands.
void PhysicsWorld::index(Contacts& list) {
    looseEntries_ = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (btPersistentManifold* m = list[i].second.manifold) m->m_companionIdA = static_cast<int>(i);
        else ++looseEntries_;
    }
    indexed_ = true;
}

// A solid contact of a pair the step left alone ended if the pair was tested apart or its
// manifold went.
bool PhysicsWorld::ended(const PairKey& k, const Contact& c, const std::vector<PairKey>& apart) const {
    return std::binary_search(apart.begin(), apart.end(), k) ||
           std::binary_search(released_.begin(), released_.end(), std::pair<const btPersistentManifold*, int>(c.manifold, 0),
                              [](const auto& x, const auto& y) { return x.first < y.first; });
}

// Who listens to a carried contact's stay may have changed since it was found.
void PhysicsWorld::listenAgain(Contact& c) {
    Collider* a = c.a.get();
    Collider* b = c.b.get();
    c.staySilent = a && b && silent(*a, *b, Component::CollisionStay);
}

namespace {
// Every object the swept shape meets on its way, by the pair rules.
struct SweepAll : btCollisionWorld::ConvexResultCallback {
    Collider* mover;
    std::vector<std::pair<Collider*, btCollisionWorld::LocalConvexResult>> hits;
    explicit SweepAll(Collider* m) : mover(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = colliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return other && other != mover && PhysicsWorld::reports(*mover, *other);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (!normalInWorld) r.m_hitNormalLocal = r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.emplace_back(colliderOf(r.m_hitCollisionObject), r);
        return m_closestHitFraction;  // keep going: every hit counts, not only the first
    }
};
}  // namespace

void PhysicsWorld::sweepFastMovers(Contacts& now) {
    for (std::size_t index : movers_) {
        BodyEntry& e = bodyEntries_[index];
        BodyPose& last = bodyPoses_[index];
        Body* b = last.body;
        if (!e.rigid) continue;
        // The step's sweep start is used up here.
        const bool dynamic = !e.kinematic;
        b->sweepFromSet_ = false;
        const Vec3 from = dynamic ? last.sweepFrom : b->sweepFromPos_;
        const btTransform& to = e.rigid->getWorldTransform();
        if (dynamic) last.sweepFrom = vec(to.getOrigin());
        if (!b->primary_) continue;
        Collider* mover = b->primary_;
        const Vec3 travelled = vec(to.getOrigin()) - from;
        if (glm::length(travelled) <= mover->smallestHalf_) continue;
        auto* convex = dynamic_cast<btConvexShape*>(mover->primitive_.get());
        if (!convex) continue;
        btTransform offset;
        offset.setIdentity();
        offset.setOrigin(bt(mover->scaledCenter_));
        const btTransform start = btTransform(!dynamic && b->sweepKeepsTurn_ ? btMatrix3x3(bt(b->sweepFromRot_)) : to.getBasis(), bt(from)) * offset;
        SweepAll cb(mover);
        cb.m_collisionFilterGroup = groupOf(kindOf(*mover), mover->isTrigger);
        cb.m_collisionFilterMask = maskOf(kindOf(*mover), mover->isTrigger);
        world_->convexSweepTest(convex, start, to * offset, cb);
        for (auto& [other, hit] : cb.hits) {
            if (!other) continue;
            const PairKey k = keyOf(*mover, *other);
            auto at = std::lower_bound(now.begin(), now.end(), k, [](const auto& entry, const PairKey& key) { return entry.first < key; });
            if (at != now.end() && at->first == k) continue;
            Contact c;
            const bool moverFirst = mover->order_ < other->order_;
            c.a = moverFirst ? mover : other;
            c.b = moverFirst ? other : mover;
            c.trigger = mover->isTrigger || other->isTrigger;
            c.point = vec(hit.m_hitPointLocal);
            // The hit normal points from the other party towards the mover.
            const Vec3 n = vec(hit.m_hitNormalLocal);
            c.normal = moverFirst ? n : -n;
            now.insert(at, {k, c});
        }
    }
}

void PhysicsWorld::deliver(Contacts now, bool same) {
    using Phase = ContactPhase;
    auto send = [](Collider& self, Collider& other, Phase phase, const Contact& c, bool selfIsA) {
        if (!self.registered_ || !other.registered_) return;
        auto hit = [&] {
            Collision col;
            col.collider = &other;
            col.body = other.body_;
            col.gameObject = &other.object();
            col.point = c.point;
            col.normal = selfIsA ? c.normal : -c.normal;
            col.relativeVelocity = (self.body_ ? self.body_->velocity() : Vec3(0)) - (col.body ? col.body->velocity() : Vec3(0));
            return col;
        };
        static constexpr ContactHooks<Collider, Collision> hooks{
            {&Component::onTriggerEnter, &Component::onTriggerStay, &Component::onTriggerExit},
            {&Component::onCollisionEnter, &Component::onCollisionStay, &Component::onCollisionExit},
            Component::TriggerEnter};
        deliverContact(self.object(), self.listening_, phase, c.trigger, other, hit, hooks,
                       [&] { return self.registered_ && other.registered_; });
    };
    auto both = [&](Phase phase, const Contact& c) {
        if (Collider* a = c.a.get(); a)
            if (Collider* b = c.b.get(); b) send(*a, *b, phase, c, true);
        if (Collider* b = c.b.get(); b)
            if (Collider* a = c.a.get(); a) send(*b, *a, phase, c, false);
    };
    // Both lists are sorted by pair: one walk finds what started, continued and ended, and tells
    // it as it goes. Both are this call's own, so what a hook does to the world's list (a collider
    // removed) cannot pull them from under the walk; the pairs of a collider removed meanwhile
    // are dropped from the new list afterwards.
    // When the gather found the same pairs as the last step (`same`), `now` is the world's list
    // itself, brought up to date: every pair in it continues.
    if (!same) index(now);
    Contacts was = std::move(contacts_);
    contacts_.clear();
    ++delivering_;
    auto w = was.begin();
    for (const auto& [k, c] : now) {
        for (; w != was.end() && w->first < k; ++w) both(Phase::Exit, w->second);
        const bool continued = same || (w != was.end() && w->first == k);
        if (!same && continued) ++w;
        if (continued && c.staySilent && listenersAt_ == Component::liveChanges()) continue;
        both(continued ? Phase::Stay : Phase::Enter, c);
    }
    for (; w != was.end(); ++w) both(Phase::Exit, w->second);
    --delivering_;
    contacts_ = std::move(now);
    if (!same) {
        was.clear();
        spare_ = std::move(was);  // its room serves the next step's list
    }
    settleContacts();
}

// --- queries ----------------------------------------------------------------------------------

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
    syncFromScene();
    const float len = glm::length(direction);
    if (len < 1e-9f || !(maxDistance > 0)) return false;
    const float reach = std::min(maxDistance, Physics::kUnlimited);
    const Vec3 to = origin + direction / len * reach;
    struct FirstCastable : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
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
    std::sort(found.begin(), found.end(), [](Collider* x, Collider* y) { return x->order_ < y->order_; });
    return found;
}

Vec3 PhysicsWorld::gravity() const { return vec(world_->getGravity()); }

void PhysicsWorld::setGravity(const Vec3& g) {
    world_->setGravity(bt(g));
    for (auto& r : bodies_)
        if (Body* b = r.get(); b && b->inWorld_ && b->useGravity) {
            b->rigid_->setGravity(bt(g));
            b->rigid_->activate(true);
        }
}

nlohmann::json PhysicsWorld::dump() const {
    const std::size_t contacts =
        contactsStale_ ? static_cast<std::size_t>(std::count_if(contacts_.begin(), contacts_.end(), [](const auto& kv) { return !stale(kv); }))
                       : contacts_.size();
    return {{"steps", steps_}, {"bodies", bodies_.size() - holes_}, {"colliders", colliders_.size()}, {"contacts", contacts}};
}

// --- facade -----------------------------------------------------------------------------------

SceneObject* RaycastHit::gameObject() const { return collider ? collider->objectPtr() : nullptr; }
Body* RaycastHit::body() const { return collider ? collider->attachedBody() : nullptr; }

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

void Physics::setGravity(const Vec3& g) {
    if (auto* w = PhysicsWorld::find()) w->setGravity(g);
}

}  // namespace engine
