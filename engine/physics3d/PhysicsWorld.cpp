#include "engine/physics3d/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/runtime/Engine.h"
#include "engine/physics3d/PhysicsBroadphase.h"
#include "engine/physics3d/PhysicsBullet.h"

namespace engine {

using namespace physics3d;

namespace {
constexpr int kContactPool = 128;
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

PhysicsWorld::PhysicsWorld() {
    emptyShape_ = std::make_unique<btEmptyShape>();
    // Bullet's default pools hold 4,096 manifolds and 4,096 pair algorithms, 4.4 MB written
    // through at every start; a level has a few dozen contacts at a time. A bigger scene outgrows
    // the pools and Bullet allocates the rest one by one, once per pair that starts touching.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kContactPool;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPool;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<PairDispatcher>(config_.get(), *this);
    broadphase_ = std::make_unique<Broadphase>();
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
    // What the world keeps of them goes with it; their ids then name nothing.
    for (ShapeSlot& c : shapeSlots_)
        if (c.registered && c.bulletObject && c.bulletObject->getBroadphaseHandle()) world_->removeCollisionObject(c.bulletObject);
    for (BodySlot& b : bodySlots_)
        if (b.inWorld) world_->removeRigidBody(b.rigid.get());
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

PhysicsWorld::Kind PhysicsWorld::kindOf(const Collider& c) const {
    const ShapeSlot* s = live(c.id());
    Body* b = s && s->bulletObject ? s->body : c.objectPtr() ? bodyOn(*c.objectPtr()) : nullptr;
    if (!b) return Kind::Static;
    return b->isKinematic ? Kind::Kinematic : Kind::Dynamic;
}

bool PhysicsWorld::reports(const Collider& a, const Collider& b) const {
    if (a.objectPtr() == b.objectPtr()) return false;
    return pairReports(kindOf(a), a.isTrigger, kindOf(b), b.isTrigger);
}

// --- what the narrow phase notes ----------------------------------------------------------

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

nlohmann::json PhysicsWorld::dump() const {
    const std::size_t contacts =
        contactsStale_ ? static_cast<std::size_t>(std::count_if(contacts_.begin(), contacts_.end(), [this](const auto& kv) { return !stale(kv); }))
                       : contacts_.size();
    return {{"steps", steps_}, {"bodies", bodies_.size() - holes_}, {"colliders", colliders_.size()}, {"contacts", contacts}};
}

}  // namespace engine
