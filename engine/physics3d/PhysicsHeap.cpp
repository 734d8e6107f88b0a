#include "engine/physics3d/PhysicsHeap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

constexpr std::size_t kGranule = 16;  // every block starts on one, as Bullet's types need
// Bigger blocks are Bullet's growing arrays and its pools, each one block already; they come
// from the system heap.
constexpr std::size_t kLargest = 4096;
constexpr std::size_t kClasses = kLargest / kGranule + 1;
constexpr std::size_t kSlab = std::size_t(1) << 20;

// Before each small block: its size class. A granule, so that the block stays aligned.
struct alignas(kGranule) Header {
    std::uint32_t sizeClass;
};
static_assert(sizeof(Header) == kGranule);

struct State {
    std::mutex lock;
    std::array<void*, kClasses> free{};  // by size class; a free block's first word is the next
    std::vector<std::pair<char*, char*>> slabs;  // sorted by address
    char* next = nullptr;
    char* end = nullptr;
    std::unordered_set<void*> large;
    std::size_t live = 0;
    std::size_t slabBytes = 0;
};

// Never destroyed: Bullet objects held by statics are let go after static destructors run.
State& state() {
    static State* s = new State;
    return *s;
}

bool inSlab(const State& s, const void* p) {
    const char* c = static_cast<const char*>(p);
    auto at = std::upper_bound(s.slabs.begin(), s.slabs.end(), c, [](const char* x, const auto& slab) { return x < slab.first; });
    return at != s.slabs.begin() && c < std::prev(at)->second;
}

void* carve(State& s, std::size_t bytes) {
    if (static_cast<std::size_t>(s.end - s.next) < bytes) {
        char* slab = static_cast<char*>(std::aligned_alloc(kGranule, kSlab));
        if (!slab) return nullptr;
        const std::pair<char*, char*> range{slab, slab + kSlab};
        s.slabs.insert(std::upper_bound(s.slabs.begin(), s.slabs.end(), range), range);
        s.slabBytes += kSlab;
        s.next = slab;
        s.end = slab + kSlab;
    }
    void* p = s.next;
    s.next += bytes;
    return p;
}

// Under AddressSanitizer Bullet keeps the system heap, where each of its blocks is checked.
#if !defined(__SANITIZE_ADDRESS__)
void* allocateForBullet(std::size_t size, int alignment) { return PhysicsHeap::allocate(size, alignment); }
void releaseForBullet(void* block) { PhysicsHeap::release(block); }
#endif

}  // namespace

void PhysicsHeap::install() {
#if !defined(__SANITIZE_ADDRESS__)
    static std::once_flag once;
    std::call_once(once, [] { btAlignedAllocSetCustomAligned(&allocateForBullet, &releaseForBullet); });
#endif
}

void* PhysicsHeap::allocate(std::size_t size, int alignment) {
    State& s = state();
    const std::lock_guard hold(s.lock);
    if (alignment <= static_cast<int>(kGranule) && size <= kLargest) {
        const std::size_t sizeClass = std::max<std::size_t>(1, (size + kGranule - 1) / kGranule);
        void* block = s.free[sizeClass];
        if (block) {
            s.free[sizeClass] = *static_cast<void**>(block);
        } else {
            auto* header = static_cast<Header*>(carve(s, kGranule * (sizeClass + 1)));
            if (!header) return nullptr;
            header->sizeClass = static_cast<std::uint32_t>(sizeClass);
            block = header + 1;
        }
        ++s.live;
        return block;
    }
    const std::size_t align = std::max<std::size_t>(kGranule, static_cast<std::size_t>(alignment));
    if (size > std::numeric_limits<std::size_t>::max() - align) return nullptr;  // rounded up, it would wrap round to a small block
    void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (!block) return nullptr;
    s.large.insert(block);
    ++s.live;
    return block;
}

void PhysicsHeap::release(void* block) {
    if (!block) return;
    State& s = state();
    const std::lock_guard hold(s.lock);
    if (inSlab(s, block)) {
        const std::uint32_t sizeClass = (static_cast<Header*>(block) - 1)->sizeClass;
        *static_cast<void**>(block) = s.free[sizeClass];
        s.free[sizeClass] = block;
        --s.live;
    } else if (s.large.erase(block) > 0) {
        std::free(block);
        --s.live;
    } else {
        // From Bullet's own allocator, which keeps what malloc gave just before the block.
        std::free(*(static_cast<void**>(block) - 1));
    }
}

std::size_t PhysicsHeap::liveBlocks() {
    State& s = state();
    const std::lock_guard hold(s.lock);
    return s.live;
}

std::size_t PhysicsHeap::slabBytes() {
    State& s = state();
    const std::lock_guard hold(s.lock);
    return s.slabBytes;
}

}  // namespace engine
