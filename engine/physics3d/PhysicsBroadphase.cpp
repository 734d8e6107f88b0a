#include "engine/physics3d/PhysicsBroadphase.h"

#include <cstdint>
#include <new>

namespace engine::physics3d {

namespace {
// Below this many, the batch enters the tree in the order it was made, which builds the tree Bullet
// would have built: the walk is short anyway.
constexpr std::size_t kMixFrom = 512;

// Each pair of a newcomer with an object that was in the broad phase before it, as Bullet's own
// addition finds them (the existing object first, and the count of new pairs kept).
struct Earlier : btDbvt::ICollide {
    btDbvtBroadphase& broadphase;
    btDbvtProxy* proxy;
    Earlier(btDbvtBroadphase& b, btDbvtProxy* p) : broadphase(b), proxy(p) {}
    void Process(const btDbvtNode* n) override {
        auto* other = static_cast<btDbvtProxy*>(n->data);
        if (other->m_uniqueId >= proxy->m_uniqueId) return;
        broadphase.m_paircache->addOverlappingPair(other, proxy);
        ++broadphase.m_newpairs;
    }
};

std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
}  // namespace

btBroadphaseProxy* Broadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr, int group,
                                           int mask, btDispatcher* dispatcher) {
    if (!batching_) return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(aabbMin, aabbMax, userPtr, group, mask);
    proxy->stage = m_stageCurrent;
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = nullptr;
    // At the head of the current stage's list, where Bullet puts it.
    btDbvtProxy*& stage = m_stageRoots[m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = stage;
    if (stage) stage->links[0] = proxy;
    stage = proxy;
    pending_.push_back(proxy);
    return proxy;
}

void Broadphase::flush() {
    if (pending_.empty()) return;
    std::vector<btDbvtProxy*> order = pending_;
    if (order.size() >= kMixFrom)
        for (std::size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[mix(i) % (i + 1)]);
    for (btDbvtProxy* p : order) p->leaf = m_sets[0].insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
    if (order.size() >= kMixFrom) m_sets[0].optimizeTopDown(8);
    if (!m_deferedcollide)
        for (btDbvtProxy* p : pending_) {
            Earlier earlier(*this, p);
            m_sets[0].collideTV(m_sets[0].m_root, p->leaf->volume, earlier);
            m_sets[1].collideTV(m_sets[1].m_root, p->leaf->volume, earlier);
        }
    pending_.clear();
}

void Broadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    settle();
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher) {
    settle();
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void Broadphase::rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                         const btVector3& aabbMax) {
    settle();
    btDbvtBroadphase::rayTest(from, to, callback, aabbMin, aabbMax);
}

void Broadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    settle();
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    settle();
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

}  // namespace engine::physics3d
