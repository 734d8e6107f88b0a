#pragma once
#include <cstddef>

namespace engine {

// Bullet's memory, kept apart from the game's. A scene's bodies, their broad-phase proxies and
// tree nodes are made one after the other as the scene loads, between the game's own objects and
// components; from the general heap they would lie scattered over tens of megabytes, and every
// step of a big world would walk thousands of pages where a program holding only Bullet walks a
// few hundred. Here they come out of slabs of their own, in the order they are made, and a block
// that is let go is used again for one of its size.
//
// `install` hands Bullet these functions once, before it allocates anything; blocks Bullet had
// from its own allocator before that are still given back to it.
class PhysicsHeap {
public:
    static void install();
    static void* allocate(std::size_t size, int alignment);
    static void release(void* block);

    // What tests look at: blocks in use, and bytes of slab taken from the system.
    static std::size_t liveBlocks();
    static std::size_t slabBytes();
};

}  // namespace engine
