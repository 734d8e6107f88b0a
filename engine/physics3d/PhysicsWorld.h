#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/physics/ContactListeners.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/PhysicsId.h"
#include "engine/runtime/Subsystem.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionObject;
class btRigidBody;
class btPersistentManifold;
class btCollisionShape;
class btCompoundShape;

namespace engine::physics3d {
class Broadphase;
}

namespace engine {

class Body;
class Collider;
class SceneObject;
struct RaycastHit;

// The 3D physics world on Bullet. Bodies and colliders join it when enabled and leave when
// disabled; at every fixed step it pushes transforms moved by code into the world, steps once,
// writes dynamic bodies back to their transforms, and delivers the contact notifications.
class PhysicsWorld : public Subsystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    std::string name() const override { return "physics3d"; }
    void fixedStep(Engine&, double dt) override;
    void shutdown(Engine&) override;
    nlohmann::json dump() const override;

    static PhysicsWorld* find();  // the running engine's, or null

    // Which kind of party a collider is in the pair rules (docs/architecture.md).
    enum class Kind { Dynamic = 1, Kinematic = 2, Static = 4 };
    Kind kindOf(const Collider& c) const;
    // Whether two colliders report a contact at all, by the pair rules.
    bool reports(const Collider& a, const Collider& b) const;

    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit);
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius);
    Vec3 gravity() const;
    void setGravity(const Vec3& g);

    btDiscreteDynamicsWorld& world() {
        flushLeaving();
        return *world_;
    }
    std::uint64_t stepCount() const { return steps_; }
    // The bodies in the world (enabled, on active objects), in the order they joined; an entry
    // may read as missing for a body destroyed since.
    const std::vector<Ref<Body>>& bodies() const { return bodies_; }

    // What the components ask, by their ids. An id this world did not hand out, or one whose
    // component went, is refused: the call does nothing and a question gets the empty answer.
    // Joining hands out the id on the first call and keeps it for the component's life, so that
    // a body switched off and on again is the same Bullet body.
    BodyId addBody(Body& b, BodyId id, const Vec3& velocity, bool resetVelocity);
    void removeBody(BodyId id);
    void releaseBody(BodyId id);  // its component goes
    ShapeId addCollider(Collider& c, ShapeId id);
    void removeCollider(ShapeId id);
    void releaseCollider(ShapeId id);
    bool holds(BodyId id) const { return live(id) != nullptr; }
    bool inWorld(BodyId id) const;
    Vec3 velocity(BodyId id) const;
    Vec3 angularVelocity(BodyId id) const;
    void setVelocity(BodyId id, const Vec3& v);
    void addForce(BodyId id, const Vec3& force, ForceMode mode);
    // As addForce, applied at a world point: off the centre of mass it also turns the body.
    void addForceAtPosition(BodyId id, const Vec3& force, const Vec3& position, ForceMode mode);
    // The collider's world box as its Bullet shape has it; false while it has none.
    bool bounds(ShapeId id, Bounds& out) const;
    // The body on the object that is in the world's lists, if any.
    Body* bodyOn(const SceneObject& o) const;
    // For tests that look at Bullet's side of a body.
    btRigidBody* rigidBody(BodyId id) const;

    // Rebuilds what changed and pushes moved transforms in, so queries see the scene as it is.
    void syncFromScene() { syncFromScene(false); }
    // For tests: every step builds its contact list from what Bullet tested and what it left
    // alone, never updating the last step's in place, so that the shortcuts can be held to it.
    void setFullGather(bool on) { fullGather_ = on; }

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);
    static constexpr std::uint64_t kNever = ~std::uint64_t(0);  // no count of pose changes seen yet
    // Whether anything on the chain from `parent` up to its root changed its pose or parent since
    // the push before this one: worked out once a push for each parent the bodies and colliders
    // share (a few segment objects), from the counts of pose changes along the chain.
    bool chainMoved(const SceneObject* parent);
    struct ChainSeen {
        std::vector<std::pair<const SceneObject*, std::uint64_t>> chain;  // each object up to the root, and its count
        std::uint64_t push = 0;  // the push that last looked
        bool moved = true;       // what that push found
    };
    std::unordered_map<const SceneObject*, ChainSeen> chainsSeen_;
    std::uint64_t pushes_ = 0;
    std::size_t chainsKept_ = 0;  // chainsSeen_'s size after it was last swept
    // What the world keeps of a body, for its component's life (see addBody).
    struct BodySlot {
        Body* owner = nullptr;
        std::uint32_t generation = 0;  // 0: free
        std::uint32_t nextFree = kNone;
        std::unique_ptr<btRigidBody> rigid;
        int leavingAt = -1;  // its Bullet body's place in the leaving list, while there
        Collider* primary = nullptr;
        std::size_t entry = 0;  // its index in the body lists while registered
        Vec3 lastScale{1};
        Vec3 lastLocalScale{0};  // zero: never seen, so the first push checks the scale
        Vec3 lastParentScale{0};
        Vec3 sweepFromPos{0};  // kinematic: where the step's sweep starts, its pose before the frame's first move
        Quat sweepFromRot{1, 0, 0, 0};
        bool sweepFromSet = false;
        bool sweepKeepsTurn = false;  // kinematic moves sweep their turn too
        Vec3 storedVelocity{0};       // while outside Bullet's world
        bool registered = false;
        bool inWorld = false;
    };
    // What the world keeps of a collider, for its component's life.
    struct ShapeSlot {
        Collider* owner = nullptr;
        std::uint32_t generation = 0;
        std::uint32_t nextFree = kNone;
        std::shared_ptr<btCollisionShape> primitive;  // shared by every collider of the same size
        std::unique_ptr<btCompoundShape> placed;      // the primitive at the collider's centre
        std::unique_ptr<btCollisionObject> own;       // when no body carries it
        btCollisionObject* bulletObject = nullptr;
        Vec3 builtScale{0};
        Vec3 scaledCenter{0};
        float smallestHalf = 0;
        Vec3 lastPos{0};
        Quat lastRot{1, 0, 0, 0};
        std::uint64_t seenChanges = kNever;  // its object's poseChanges() when its pose was last looked at
        Body* body = nullptr;          // the body it belongs to in Bullet's world
        bool registered = false;
        ContactListeners listening;
        std::uint64_t order = 0;  // registration order, so queries answer in a stable order
        std::size_t listed = 0;   // its place in colliders_, while registered
        btCollisionShape* bulletShape() const;
    };
    std::vector<BodySlot> bodySlots_;
    std::vector<ShapeSlot> shapeSlots_;
    std::uint32_t freeBodies_ = kNone;
    std::uint32_t freeShapes_ = kNone;
    BodySlot* live(BodyId id) const;
    ShapeSlot* live(ShapeId id) const;
    // A registered component's slot (its id is live while it is registered).
    BodySlot& slot(const Body& b) { return bodySlots_[b.id().index]; }
    const BodySlot& slot(const Body& b) const { return bodySlots_[b.id().index]; }
    ShapeSlot& slot(const Collider& c) { return shapeSlots_[c.id().index]; }
    const ShapeSlot& slot(const Collider& c) const { return shapeSlots_[c.id().index]; }
    bool registered(const Body& b) const;
    bool registered(const Collider& c) const;
    void buildShape(ShapeSlot& s, const Collider& c, const Vec3& worldScale);
    static void dropShape(ShapeSlot& s);
    void addBody(Body& b, std::uint32_t slot);
    void removeBody(Body& b);
    void addCollider(Collider& c, std::uint32_t slot);
    void removeCollider(Collider& c);

    struct Contact {
        Ref<Collider> a, b;
        bool trigger = false;
        // Nothing on either side listened to this kind of contact's stay when the step found it
        // (as of listenersAt_): a resting contact then costs the delivery no look at either collider.
        bool staySilent = false;
        bool flipped = false;  // a is the collider of the manifold's second body
        Vec3 point{0};
        Vec3 normal{0, 1, 0};  // from b towards a
        btPersistentManifold* manifold = nullptr;  // a solid contact's, while it stands
    };
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;
    // Sorted by key: the step compares this step's pairs with the last step's in one pass.
    using Contacts = std::vector<std::pair<PairKey, Contact>>;

    class PairDispatcher;
    class Dynamics;
    class TriggerPairs;
    // A pair of the broad phase's with a trigger on one side, and whether the shapes overlapped
    // when last tested.
    struct TriggerPair {
        btCollisionObject* a;
        btCollisionObject* b;
        bool touching = false;
        bool tested = false;
    };
    void testTriggerPairs();

    void rebuild(SceneObject& o);
    void detach(SceneObject& o);
    // Bullet objects taken out of the scene leave Bullet's world together, at the next sync:
    // Bullet's broad phase cleans a removed object's pairs by walking every pair, so a scene of
    // thousands that goes one object at a time costs the square of its size. The flush leaves
    // Bullet's world as removing them one by one, in the same order, would have left it.
    struct Leaving {
        btCollisionObject* object = nullptr;
        std::unique_ptr<btCollisionObject> owned;  // once nothing else holds it
        std::uint32_t body = kNone;               // the slot of the body whose Bullet body it is, while that body lives
    };
    void leave(btCollisionObject& o, std::unique_ptr<btCollisionObject> owned, std::uint32_t body);
    void flushLeaving();
    std::vector<Leaving> leaving_;
    std::unique_ptr<btCollisionShape> emptyShape_;  // what a shapeless or leaving Bullet body holds
    // Contacts of colliders removed since the list was last looked at are dropped in one pass
    // before the next look (removing each one's at once walked the list per collider).
    void settleContacts();
    // A contact whose collider left (or left and came back, with a new order and so a new key).
    bool stale(const Contacts::value_type& kv) const;
    bool contactsStale_ = false;
    // Bodies that leave leave a hole in the body lists (so that no entry moves and removal costs
    // nothing); the holes are closed in one pass, in order, at the next sync.
    void compactBodies();
    std::size_t holes_ = 0;
    std::unordered_set<const SceneObject*> rebuilt_;  // the sync's scratch: objects rebuilt so far
    // `stepStarts`: also note each dynamic body's pose as its sweep start, in the same walk.
    // False when something was rebuilt meanwhile, and the sweep starts are then left to the caller.
    bool syncFromScene(bool stepStarts);
    bool pushTransforms(bool stepStarts);
    void pullTransforms();
    void sweepFastMovers(Contacts& now);
    // `samePairs`: the step's pairs are the last step's, and the list came back updated in place.
    Contacts gatherContacts(bool& samePairs);
    bool updateIndexed();
    void index(Contacts& list);
    bool holds(int entry, const btPersistentManifold* m) const {
        return entry >= 0 && static_cast<std::size_t>(entry) < contacts_.size() && contacts_[static_cast<std::size_t>(entry)].second.manifold == m;
    }
    bool updateInPlace(const Contacts& fresh, const std::vector<PairKey>& apart, bool listenersStood);
    bool ended(const PairKey& k, const Contact& c, const std::vector<PairKey>& apart) const;
    void listenAgain(Contact& c);
    void deliver(Contacts now, bool samePairs);
    // Nothing on either collider's object listens to this stay hook.
    bool silent(Collider& a, Collider& b, Component::ContactHook stay);
    Contact triggerContact(Collider& a, Collider& b);
    PairKey keyOf(const Collider& a, const Collider& b) const;

    // A manifold of a solid pair Bullet tested this step, read right after the narrow phase
    // wrote it, while it is still in cache (nothing later in the step moves its points): its
    // place in the dispatcher's list, its colliders, and its deepest point close enough to count.
    struct Tested {
        int index;
        int entry;    // the place in the contact list the manifold was told when the list was indexed
        bool shared;  // its pair has other manifolds besides
        btPersistentManifold* manifold;
        Collider* a;  // of the manifold's body 0
        Collider* b;  // of its body 1
        bool touching;
        Vec3 point;   // on body 1
        Vec3 normal;  // from body 1 towards body 0
    };
    void noteTested(btPersistentManifold& m, bool shared);
    // The manifolds of the solid pairs Bullet tested this step, and those it let go since the
    // last gather (see gatherContacts). Declared before Bullet's parts, which tell the
    // dispatcher of every manifold they let go as they go.
    std::vector<Tested> tested_;
    // With the place in the contact list each was told (read while it was still there).
    std::vector<std::pair<const btPersistentManifold*, int>> released_;
    std::vector<PairKey> apart_;
    std::vector<int> byPlace_;  // into tested_, by place in the dispatcher's list; -1: not tested
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<physics3d::Broadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<TriggerPairs> triggerPairsCallback_;
    std::vector<TriggerPair> triggerPairs_;
    // Registered colliders, in no order (each knows its place, so that leaving costs nothing).
    std::vector<Collider*> colliders_;
    // The colliders with a Bullet object of their own (no body carries them: statics, triggers,
    // colliders following a body), in registration order: the push and the following walk these,
    // not the thousands a body carries.
    std::vector<Collider*> placed_;
    bool byOrder(const Collider* a, const Collider* b) const;
    void unplace(Collider& c);
    std::vector<Ref<Body>> bodies_;
    // What the step reads of each body on every frame, beside bodies_ (same index), in two
    // lists walked in order. At rest, a body costs the push and the pull one look at its entry,
    // its object's count of pose changes and Bullet's activation state; an awake one adds its
    // pose entry (a line) and its object's pose. Neither reads the body component.
    struct BodyEntry {
        btRigidBody* rigid = nullptr;     // while in Bullet's world
        SceneObject* object = nullptr;    // the body's
        std::uint64_t seenChanges = kNever;  // the object's poseChanges() when its pose was last looked at
        SceneObject* parent = nullptr;    // the object's, as of then (a new parent is a change of its own)
        bool kinematic = false;           // as built
        bool hasPrimary = false;
    };
    struct alignas(64) BodyPose {
        std::uint32_t body = kNone;       // the body's slot; kNone once it leaves or goes
        SceneObject* object = nullptr;    // the body's
        Vec3 sweepFrom{0};                // dynamic: its origin in Bullet as the last step, push or rebuild left it
        float sweepHalf = 0;              // the primary collider's smallest half extent
        Vec3 lastPos{0};                  // the world pose Bullet holds, as the scene reads it back
        Quat lastRot{1, 0, 0, 0};
    };
    static_assert(sizeof(BodyEntry) <= 40 && sizeof(BodyPose) <= 64, "a body's entries outgrew their share of a cache line");
    std::vector<BodyEntry> bodyEntries_;
    std::vector<BodyPose> bodyPoses_;
    std::vector<Ref<SceneObject>> dirty_;
    // The step's sweep candidates, as indices into bodies_ in order: kinematic bodies that moved
    // (from the push) and dynamic ones faster than half their size (from the pull).
    std::vector<std::size_t> movers_;
    // The pull's first walk: each awake dynamic body's pose as the step left it.
    struct Awake;
    std::vector<Awake> awake_;
    std::uint64_t listenersAt_ = ~std::uint64_t(0);  // Component::liveChanges() when the step's contacts were gathered
    int delivering_ = 0;  // deliver() is telling the step's contacts to their hooks
    Contacts contacts_;
    // Every solid contact's manifold knows its place in contacts_ (in its first companion id,
    // which Bullet's rigid bodies leave unused), and looseEntries_ counts the contacts that have
    // no manifold (triggers, sweeps). Anything that moves entries around drops this.
    bool indexed_ = false;
    std::size_t looseEntries_ = 0;
    Contacts fresh_, spare_;  // the gather's lists, kept for their room
    bool fullGather_ = false;
    int followers_ = 0;  // colliders following a body they are not the shape of
    std::uint64_t nextOrder_ = 1;
    std::uint64_t steps_ = 0;
    double dt_ = 0.02;
};

}  // namespace engine
