#pragma once
#include <cstdint>

namespace engine {

// A handle on what the physics world keeps for one component: a place in one of the world's
// arrays and the generation that place had when it was handed out. A place used again gets a new
// generation (unique across worlds), so a handle kept past its component, or carried to another
// world, names nothing and is refused rather than read.
struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: no place yet
};
struct ShapeId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

}  // namespace engine
