#pragma once
#include "engine/core/Math.h"
#include "engine/object/SceneObject.h"

namespace game {

// Stateless scene helpers; a struct rather than free functions so the game's calls read the same.
struct AppUtils {
    // angles in degrees, in the engine's Euler convention (engine::eulerToQuat).
    static engine::Vec3 RotatePointAroundPivot(const engine::Vec3& point, const engine::Vec3& pivot,
                                               const engine::Vec3& angles);

    // World box around the enabled drawables of `obj` and its descendants that are active in the
    // hierarchy. It reads own flags only, so it measures templates outside any scene as well. With
    // nothing to measure it is the empty box at the origin, not a box grown from the origin.
    static engine::Bounds GetBounds(const engine::SceneObject& obj);
};

}  // namespace game
