#pragma once
#include <cstdint>

namespace engine {

// Which contact hooks the live components of a collider's object listen to, kept on the collider
// and worked out again only when the live components change: most objects a contact touches (the
// ground, walls) have nothing that listens, and then the contact walks none of their components.
struct ContactEars {
    std::uint64_t seenAt = ~std::uint64_t(0);  // Component::liveChanges() when worked out
    std::uint16_t hooks = 0;                   // one bit per Component::ContactHook
};

}  // namespace engine
