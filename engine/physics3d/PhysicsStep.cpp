#include "engine/physics3d/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/PhysicsBroadphase.h"
#include "engine/physics3d/PhysicsBullet.h"

namespace engine {

using namespace physics3d;

namespace {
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

// Every object the swept shape meets on its way, by the pair rules.
struct SweepAll : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld& world;
    Collider* mover;
    std::vector<std::pair<Collider*, btCollisionWorld::LocalConvexResult>> hits;
    SweepAll(const PhysicsWorld& w, Collider* m) : world(w), mover(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = colliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return other && other != mover && world.reports(*mover, *other);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (!normalInWorld) r.m_hitNormalLocal = r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.emplace_back(colliderOf(r.m_hitCollisionObject), r);
        return m_closestHitFraction;  // keep going: every hit counts, not only the first
    }
};
}  // namespace

// --- the step ---------------------------------------------------------------------------------

bool PhysicsWorld::syncFromScene(bool stepStarts) {
    flushLeaving();
    compactBodies();
    settleContacts();
    auto dirty = std::move(dirty_);
    dirty_.clear();
    rebuilt_.clear();
    // What joins now enters the broad phase's tree together (see Broadphase).
    broadphase_->beginBatch();
    for (auto& r : dirty)
        if (SceneObject* o = r.get(); o && rebuilt_.insert(o).second) rebuild(*o);
    broadphase_->endBatch();
    return pushTransforms(stepStarts);
}

bool PhysicsWorld::chainMoved(const SceneObject* parent) {
    ChainSeen& seen = chainsSeen_[parent];
    if (seen.push == pushes_) return seen.moved;
    bool moved = false;
    std::size_t depth = 0;
    for (const SceneObject* o = parent; o; o = o->parent(), ++depth) {
        const std::pair<const SceneObject*, std::uint64_t> now{o, o->poseChanges()};
        if (depth < seen.chain.size() && seen.chain[depth] == now) continue;
        moved = true;
        if (depth < seen.chain.size()) seen.chain[depth] = now;
        else seen.chain.push_back(now);
    }
    if (depth != seen.chain.size()) {
        moved = true;
        seen.chain.resize(depth);
    }
    // What the chain was before the last push is no guide to what moved since: a parent no push
    // looked at then (new, or whose children all moved of themselves) counts as moved.
    if (seen.push + 1 != pushes_) moved = true;
    seen.push = pushes_;
    seen.moved = moved;
    return moved;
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
    auto startSweep = [&](const BodySlot& b) {
        if (stepStarts && b.sweepFromSet) movers_.push_back(index);
    };
    // What has not moved since it was last looked at (its object counts no new pose change, and
    // its parent's chain none since the last push) is passed by without working out its world
    // pose: a sleeping pile, the level's static parts. The parent's chain (a few segment objects
    // that many bodies share) is read once a push.
    ++pushes_;
    // Bodies of one parent mostly come in runs: the run asks once.
    const SceneObject* lastParent = nullptr;
    bool lastParentMoved = false;
    auto parentMoved = [&](const SceneObject* parent) {
        if (parent != lastParent) {
            lastParent = parent;
            lastParentMoved = chainMoved(parent);
        }
        return lastParentMoved;
    };
    for (; index < bodyEntries_.size(); ++index) {
        BodyEntry& e = bodyEntries_[index];
        if (!e.rigid) continue;
        const std::uint64_t changes = e.object->poseChanges();
        bool unmoved = changes == e.seenChanges;
        if (unmoved && e.parent) unmoved = !parentMoved(e.parent);
        e.seenChanges = changes;
        if (!unmoved) e.parent = e.object->parent();
        // A kinematic body that no push of this frame moved (its sweep start is unset) would sweep
        // from where it stands to where it stands: it is no mover, and leaves the step's contact
        // shortcuts alone. One that an earlier push moved (for a query) still sweeps its way.
        if (unmoved) {
            if (e.kinematic) startSweep(bodySlots_[bodyPoses_[index].body]);
            continue;
        }
        BodyPose& last = bodyPoses_[index];
        BodySlot& b = bodySlots_[last.body];
        SceneObject& o = *last.object;
        const auto [pos, rot, localScale, parentScale] = poses.of(o);
        const bool still = pos == last.lastPos && rot == last.lastRot && localScale == b.lastLocalScale &&
                           parentScale == b.lastParentScale;
        if (!still) {
            b.lastLocalScale = localScale;
            b.lastParentScale = parentScale;
            if (b.primary && poses.scaleOf(o) != b.lastScale) {
                rebuild(o);
                rebuilt = true;
                continue;
            }
        }
        btRigidBody& rb = *e.rigid;
        if (still || (pos == last.lastPos && rot == last.lastRot)) {
            if (e.kinematic) startSweep(b);
            continue;
        }
        // Bullet still holds the pose before this move: the sweep starts there.
        if (e.kinematic && !b.sweepFromSet) {
            b.sweepFromPos = vec(rb.getWorldTransform().getOrigin());
            b.sweepFromRot = quat(rb.getWorldTransform().getRotation());
            b.sweepFromSet = true;
            b.sweepKeepsTurn = true;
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
        if (e.kinematic) startSweep(b);
        else last.sweepFrom = pos;
    }
    for (Collider* placed : placed_) {
        ShapeSlot* c = &slot(*placed);
        SceneObject& o = placed->object();
        const std::uint64_t changes = o.poseChanges();
        if (changes == c->seenChanges && (!o.parent() || !parentMoved(o.parent()))) continue;
        c->seenChanges = changes;
        const auto [pos, rot, localScale, parentScale] = poses.of(o);
        (void)localScale;
        (void)parentScale;
        // A resized collider is built again even where it stands (its chain changed, so this is
        // asked only then).
        if (!c->body && poses.scaleOf(o) != c->builtScale) {
            dirty_.emplace_back(&o);
            continue;
        }
        if (pos == c->lastPos && rot == c->lastRot) continue;
        // What rested on it or is in its way now wakes, from where it was and where it is.
        if (!c->body) wakeAround(*broadphase_, *c->own);
        c->own->setWorldTransform(btTransform(bt(rot), bt(pos)));
        world_->updateSingleAabb(c->own.get());
        if (!c->body) wakeAround(*broadphase_, *c->own);
        c->lastPos = pos;
        c->lastRot = rot;
    }
    // Chains no push looked at lately (of parents that went, or whose children did) are let go.
    if (chainsSeen_.size() > 2 * chainsKept_ + 64) {
        std::erase_if(chainsSeen_, [&](const auto& kv) { return kv.second.push + 1 < pushes_; });
        chainsKept_ = chainsSeen_.size();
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
        e.seenChanges = o.poseChanges();
    }
    if (kinematicMovers > 0 && kinematicMovers < movers_.size())
        std::inplace_merge(movers_.begin(), movers_.begin() + static_cast<std::ptrdiff_t>(kinematicMovers), movers_.end());
    if (followers_ == 0) return;
    // Colliders following a body go to where the step left it.
    for (Collider* placed : placed_) {
        ShapeSlot& c = slot(*placed);
        if (!c.body) continue;
        SceneObject& o = placed->object();
        c.own->setWorldTransform(btTransform(bt(o.rotation()), bt(o.position())));
        world_->updateSingleAabb(c.own.get());
        c.lastPos = o.position();
        c.lastRot = o.rotation();
    }
}

void PhysicsWorld::fixedStep(Engine&, double dt) {
    dt_ = dt;
    // The push notes the kinematic movers as it goes; after a rebuild they are noted again here.
    if (!syncFromScene(true)) {
        movers_.clear();
        for (std::size_t i = 0; i < bodyEntries_.size(); ++i)
            if (const BodyEntry& e = bodyEntries_[i]; e.rigid && e.kinematic && bodySlots_[bodyPoses_[i].body].sweepFromSet) movers_.push_back(i);
    }
    world_->stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    ++steps_;
    pullTransforms();
    bool samePairs = false;
    Contacts now = gatherContacts(samePairs);
    sweepFastMovers(now);  // and clears every body's sweep start
    deliver(std::move(now), samePairs);
}

void PhysicsWorld::sweepFastMovers(Contacts& now) {
    for (std::size_t index : movers_) {
        BodyEntry& e = bodyEntries_[index];
        BodyPose& last = bodyPoses_[index];
        if (!e.rigid) continue;
        BodySlot& b = bodySlots_[last.body];
        // The step's sweep start is used up here.
        const bool dynamic = !e.kinematic;
        b.sweepFromSet = false;
        const Vec3 from = dynamic ? last.sweepFrom : b.sweepFromPos;
        const btTransform& to = e.rigid->getWorldTransform();
        if (dynamic) last.sweepFrom = vec(to.getOrigin());
        if (!b.primary) continue;
        Collider* mover = b.primary;
        const ShapeSlot& shape = slot(*mover);
        const Vec3 travelled = vec(to.getOrigin()) - from;
        if (glm::length(travelled) <= shape.smallestHalf) continue;
        auto* convex = dynamic_cast<btConvexShape*>(shape.primitive.get());
        if (!convex) continue;
        btTransform offset;
        offset.setIdentity();
        offset.setOrigin(bt(shape.scaledCenter));
        const btTransform start = btTransform(!dynamic && b.sweepKeepsTurn ? btMatrix3x3(bt(b.sweepFromRot)) : to.getBasis(), bt(from)) * offset;
        SweepAll cb(*this, mover);
        cb.m_collisionFilterGroup = groupOf(kindOf(*mover), mover->isTrigger);
        cb.m_collisionFilterMask = maskOf(kindOf(*mover), mover->isTrigger);
        world_->convexSweepTest(convex, start, to * offset, cb);
        for (auto& [other, hit] : cb.hits) {
            if (!other) continue;
            const PairKey k = keyOf(*mover, *other);
            auto at = std::lower_bound(now.begin(), now.end(), k, [](const auto& entry, const PairKey& key) { return entry.first < key; });
            if (at != now.end() && at->first == k) continue;
            Contact c;
            const bool moverFirst = shape.order < slot(*other).order;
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

}  // namespace engine
