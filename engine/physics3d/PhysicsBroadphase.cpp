#include "engine/physics3d/PhysicsBroadphase.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <new>

namespace engine::physics3d {

namespace {
// Below this many, the batch enters the tree one by one in the order it was made, which builds the
// tree Bullet would have built: the walks are short anyway.
constexpr std::size_t kBuildFrom = 512;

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

btDbvtNode* newNode(btDbvtNode*& spare) {
    btDbvtNode* n = spare;
    if (n) spare = nullptr;
    else n = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    n->parent = nullptr;
    n->childs[0] = n->childs[1] = nullptr;
    return n;
}

// A tree over `items` (leaves, and perhaps the tree that was there), halving them in the order
// of their place along a space-filling curve: neighbours end up in one subtree, and every item
// is at a depth of about log2 of their count.
btDbvtNode* buildTree(btDbvtNode* const* items, std::size_t count, btDbvtNode*& spare) {
    if (count == 1) return items[0];
    const std::size_t half = count / 2;
    btDbvtNode* left = buildTree(items, half, spare);
    btDbvtNode* right = buildTree(items + half, count - half, spare);
    btDbvtNode* node = newNode(spare);
    Merge(left->volume, right->volume, node->volume);
    node->childs[0] = left;
    node->childs[1] = right;
    left->parent = node;
    right->parent = node;
    return node;
}

// The place of a box's centre along a Morton curve over `bounds`, 10 bits an axis.
std::uint32_t curvePlace(const btDbvtVolume& box, const btVector3& lo, const btVector3& size) {
    const btVector3 c = box.Center();
    std::uint32_t code = 0;
    std::uint32_t axis[3];
    for (int i = 0; i < 3; ++i) {
        const btScalar t = size[i] > 0 ? (c[i] - lo[i]) / size[i] : btScalar(0);
        axis[i] = static_cast<std::uint32_t>(btMin(btMax(t, btScalar(0)), btScalar(1)) * 1023);
    }
    for (int bit = 9; bit >= 0; --bit)
        for (int i = 0; i < 3; ++i) code = (code << 1) | ((axis[i] >> bit) & 1);
    return code;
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
    btDbvt& tree = m_sets[0];
    if (pending_.size() < kBuildFrom) {
        for (btDbvtProxy* p : pending_) p->leaf = tree.insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
    } else {
        // The newcomers' leaves and the tree that was there, in their order along the curve
        // (ties by id, the old tree last), made into one tree from the top.
        std::vector<std::pair<std::uint64_t, btDbvtNode*>> items;
        items.reserve(pending_.size() + 1);
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (btDbvtProxy* p : pending_) {
            btDbvtNode* leaf = newNode(tree.m_free);
            leaf->volume = btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
            leaf->data = p;
            p->leaf = leaf;
            lo.setMin(leaf->volume.Center());
            hi.setMax(leaf->volume.Center());
            items.emplace_back(static_cast<std::uint64_t>(p->m_uniqueId), leaf);
        }
        const btVector3 size = hi - lo;
        for (auto& [key, node] : items) key |= static_cast<std::uint64_t>(curvePlace(node->volume, lo, size)) << 32;
        if (tree.m_root) items.emplace_back(~std::uint64_t(0), tree.m_root);
        std::sort(items.begin(), items.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<btDbvtNode*> nodes;
        nodes.reserve(items.size());
        for (const auto& item : items) nodes.push_back(item.second);
        tree.m_root = buildTree(nodes.data(), nodes.size(), tree.m_free);
        tree.m_root->parent = nullptr;
        tree.m_leaves += static_cast<int>(pending_.size());
    }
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
