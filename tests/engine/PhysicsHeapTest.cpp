#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "engine/physics3d/PhysicsHeap.h"

using engine::PhysicsHeap;

namespace {

bool aligned(const void* p, std::size_t to) { return reinterpret_cast<std::uintptr_t>(p) % to == 0; }

TEST(PhysicsHeap, BlocksOfEverySizeAreAlignedApartAndWhollyUsable) {
    const std::size_t before = PhysicsHeap::liveBlocks();
    struct Case {
        std::size_t size;
        int alignment;
    };
    // Both sides of the largest size class, and alignments Bullet's types ask for.
    const Case cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 16}, {640, 16}, {4095, 16}, {4096, 16},
                          {4097, 16}, {200000, 16}, {24, 64}, {5000, 64}, {8, 1}};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) {
            auto* p = static_cast<unsigned char*>(PhysicsHeap::allocate(c.size, c.alignment));
            ASSERT_NE(p, nullptr) << c.size;
            EXPECT_TRUE(aligned(p, std::max(16, c.alignment))) << c.size << " at " << c.alignment;
            std::memset(p, 0xA0 + static_cast<int>(blocks.size() % 16), c.size);
            blocks.emplace_back(p, c.size);
        }
    // No block runs into another: each still holds its own fill.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t b = 0; b < blocks[i].second; ++b)
            ASSERT_EQ(blocks[i].first[b], 0xA0 + static_cast<int>(i % 16)) << "block " << i << " byte " << b;
    EXPECT_EQ(PhysicsHeap::liveBlocks(), before + blocks.size());
    for (auto& [p, size] : blocks) PhysicsHeap::release(p);
    PhysicsHeap::release(nullptr);
    EXPECT_EQ(PhysicsHeap::allocate(std::numeric_limits<std::size_t>::max() - 8, 16), nullptr)
        << "a size that cannot be had is refused, not wrapped round to a small block";
    EXPECT_EQ(PhysicsHeap::liveBlocks(), before);
}

TEST(PhysicsHeap, ABlockLetGoServesTheNextOfItsSizeAndTheSlabsStopGrowing) {
    void* body = PhysicsHeap::allocate(640, 16);
    PhysicsHeap::release(body);
    EXPECT_EQ(PhysicsHeap::allocate(630, 16), body) << "the same size class";
    PhysicsHeap::release(body);
    // A scene loaded, unloaded and loaded again takes no more memory the second time.
    auto load = [] {
        std::vector<void*> scene;
        for (int i = 0; i < 5000; ++i)
            for (std::size_t size : {640, 96, 64}) scene.push_back(PhysicsHeap::allocate(size, 16));
        return scene;
    };
    for (void* p : load()) PhysicsHeap::release(p);
    const std::size_t slabs = PhysicsHeap::slabBytes();
    std::vector<void*> again = load();
    EXPECT_EQ(PhysicsHeap::slabBytes(), slabs);
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), again.size());
    for (void* p : again) PhysicsHeap::release(p);
}

// Bullet's own allocator keeps what malloc gave just before the block it hands out; a block it
// made before the heap was installed is given back that way.
TEST(PhysicsHeap, ABlockFromBulletsOwnAllocatorIsFreedAsItWasMade) {
    const std::size_t before = PhysicsHeap::liveBlocks();
    char* real = static_cast<char*>(std::malloc(100 + sizeof(void*) + 15));
    ASSERT_NE(real, nullptr);
    auto at = (reinterpret_cast<std::uintptr_t>(real) + sizeof(void*) + 15) & ~std::uintptr_t(15);
    void* block = reinterpret_cast<void*>(at);
    *(static_cast<void**>(block) - 1) = real;
    PhysicsHeap::release(block);  // under AddressSanitizer, a leak or a bad free fails here
    EXPECT_EQ(PhysicsHeap::liveBlocks(), before);
}

}  // namespace
