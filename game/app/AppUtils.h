#pragma once
#include "engine/core/Math.h"

namespace game {

// Stateless scene helpers; a struct rather than free functions so the game's calls read the same.
struct AppUtils {
    // angles in degrees, in the engine's Euler convention (engine::eulerToQuat).
    static engine::Vec3 RotatePointAroundPivot(const engine::Vec3& point, const engine::Vec3& pivot,
                                               const engine::Vec3& angles);
};

}  // namespace game
