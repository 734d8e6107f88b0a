// Objects that join the broad phase in one batch must come out as Bullet's own one-by-one addition
// leaves them: the same ids, the same pairs, the same count of new pairs, and (for a batch small
// enough to enter the tree in order) the pairs in the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics3d/PhysicsBroadphase.h"

namespace {

struct Box {
    btVector3 min, max;
    int group, mask;
};

// Boxes crowded enough that most meet several others, a few of them in filter groups that keep
// their pairs out.
std::vector<Box> crowd(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(0, 1.5f * std::sqrt(static_cast<float>(count))), size(0.5f, 3);
    std::vector<Box> out;
    for (int i = 0; i < count; ++i) {
        const btVector3 c(at(rng), at(rng) * 0.2f, at(rng));
        const btVector3 h(size(rng), size(rng), size(rng));
        const bool apart = i % 7 == 3;
        out.push_back({c - h, c + h, apart ? 2 : 1, apart ? 1 : 3});
    }
    return out;
}

using Pairs = std::vector<std::pair<int, int>>;
Pairs pairsOf(btBroadphaseInterface& b) {
    Pairs out;
    btBroadphasePairArray& list = b.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < list.size(); ++i) out.emplace_back(list[i].m_pProxy0->m_uniqueId, list[i].m_pProxy1->m_uniqueId);
    return out;
}

struct Added {
    std::vector<btBroadphaseProxy*> proxies;
    std::vector<int> ids;
};
Added add(btBroadphaseInterface& b, const std::vector<Box>& boxes, std::size_t from, std::size_t to) {
    Added out;
    for (std::size_t i = from; i < to; ++i) {
        btBroadphaseProxy* p = b.createProxy(boxes[i].min, boxes[i].max, 0, nullptr, boxes[i].group, boxes[i].mask, nullptr);
        out.proxies.push_back(p);
        out.ids.push_back(p->m_uniqueId);
    }
    return out;
}

struct Case {
    const char* name;
    int before;  // already in the broad phase when the batch begins
    int batch;
    bool sameOrder;
};

TEST(PhysicsBroadphase, ABatchLeavesWhatBulletsOwnAdditionLeaves) {
    const Case cases[] = {
        {"a few, into an empty tree", 0, 40, true},
        {"a few, beside objects already there", 30, 40, true},
        {"a crowd, built into one tree with what was there", 20, 900, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Box> boxes = crowd(c.before + c.batch, 7);
        btDbvtBroadphase bullet;
        engine::physics3d::Broadphase batched;
        Added a = add(bullet, boxes, 0, boxes.size());
        Added b = add(batched, boxes, 0, static_cast<std::size_t>(c.before));
        batched.beginBatch();
        Added more = add(batched, boxes, static_cast<std::size_t>(c.before), boxes.size());
        batched.endBatch();
        b.proxies.insert(b.proxies.end(), more.proxies.begin(), more.proxies.end());
        b.ids.insert(b.ids.end(), more.ids.begin(), more.ids.end());

        EXPECT_EQ(a.ids, b.ids);
        EXPECT_EQ(bullet.m_newpairs, batched.m_newpairs);
        const Pairs pa = pairsOf(bullet), pb = pairsOf(batched);
        EXPECT_GT(pa.size(), boxes.size());  // a crowd: most boxes meet several
        if (c.sameOrder) {
            EXPECT_EQ(pa, pb);
        }
        EXPECT_EQ(std::set(pa.begin(), pa.end()), std::set(pb.begin(), pb.end()));
        for (btBroadphaseProxy* p : a.proxies) bullet.destroyProxy(p, nullptr);
        for (btBroadphaseProxy* p : b.proxies) batched.destroyProxy(p, nullptr);
    }
}

// Whatever reads the broad phase during a batch sees the batch's objects in it.
TEST(PhysicsBroadphase, AQueryDuringABatchSeesItsObjects) {
    engine::physics3d::Broadphase batched;
    const std::vector<Box> boxes = crowd(600, 11);
    batched.beginBatch();
    Added added = add(batched, boxes, 0, boxes.size());
    struct Count : btBroadphaseAabbCallback {
        int seen = 0;
        bool process(const btBroadphaseProxy*) override {
            ++seen;
            return true;
        }
    } count;
    batched.aabbTest(btVector3(-100, -100, -100), btVector3(100, 100, 100), count);
    EXPECT_EQ(count.seen, 600);
    // A removal in the middle of a batch, and more joining after it.
    batched.destroyProxy(added.proxies.back(), nullptr);
    added.proxies.pop_back();
    btBroadphaseProxy* late = batched.createProxy(boxes[0].min, boxes[0].max, 0, nullptr, 1, 3, nullptr);
    added.proxies.push_back(late);
    batched.endBatch();
    Count after;
    batched.aabbTest(btVector3(-100, -100, -100), btVector3(100, 100, 100), after);
    EXPECT_EQ(after.seen, 600);
    for (btBroadphaseProxy* p : added.proxies) batched.destroyProxy(p, nullptr);
}

}  // namespace
