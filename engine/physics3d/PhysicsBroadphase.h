#pragma once
// Bullet's dynamic-tree broad phase, able to take many objects at once. Private to engine/physics3d.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

namespace engine::physics3d {

// Bullet adds each object to its tree by a walk down from the root, and a crowd added row by row
// makes that tree a deep chain, walked again by every later addition and by every query of the
// step after. Between beginBatch and endBatch, objects are given their proxies (and ids, in the
// same order) at once but enter the tree together at the end: a batch of many is made into a
// shallow tree from the top. Each then finds its pairs among those that were there
// before it, in the order it was added, as Bullet's own addition does. Anything that reads the
// tree or the pairs meanwhile (a query, a move, a removal, the step) ends the batch first.
class Broadphase : public btDbvtBroadphase {
public:
    void beginBatch() { batching_ = true; }
    void endBatch() {
        batching_ = false;
        flush();
    }
    // Puts what the batch holds so far in the tree, for a caller about to read the pair list.
    void settle() {
        if (!pending_.empty()) flush();
    }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr, int group, int mask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher) override;
    void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                 const btVector3& aabbMax) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

private:
    void flush();
    bool batching_ = false;
    std::vector<btDbvtProxy*> pending_;  // in the order they were made
};

}  // namespace engine::physics3d
