#pragma once
#include <cstdint>

namespace engine {

// Which contact hooks the live components of a collider's object listen to, kept on the collider
// and worked out again only when the live components change: most objects a contact touches (the
// ground, walls) have nothing that listens, and then the contact walks none of their components.
struct ContactListeners {
    static constexpr int kHooks = 12;  // Component::ContactHook
    std::uint64_t seenAt = ~std::uint64_t(0);  // Component::liveChanges() when worked out
    // For each hook, which of the object's components listen, by index (the 32nd bit stands for
    // every component from there on).
    std::uint32_t who[kHooks] = {};
};

}  // namespace engine
