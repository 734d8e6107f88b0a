#include "game/app/AppUtils.h"

#include "engine/render/Drawable.h"

namespace game {

engine::Vec3 AppUtils::RotatePointAroundPivot(const engine::Vec3& point, const engine::Vec3& pivot,
                                              const engine::Vec3& angles) {
    return pivot + engine::eulerToQuat(angles) * (point - pivot);
}

engine::Bounds AppUtils::GetBounds(const engine::SceneObject& obj) {
    // enabled(), not isActiveAndEnabled(): the latter is false for every component of a template.
    engine::Bounds bounds{};
    bool started = false;
    for (const engine::Drawable* drawable : obj.getComponentsInChildren<engine::Drawable>()) {
        if (!drawable->enabled()) continue;
        const engine::Bounds b = drawable->worldBounds();
        // Starting from the first box keeps the origin out of the result.
        if (!started) bounds = b;
        started = true;
        bounds.encapsulate(b);
    }
    return bounds;
}

}  // namespace game
