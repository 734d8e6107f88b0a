#include "game/app/AppUtils.h"

namespace game {

engine::Vec3 AppUtils::RotatePointAroundPivot(const engine::Vec3& point, const engine::Vec3& pivot,
                                              const engine::Vec3& angles) {
    return pivot + engine::eulerToQuat(angles) * (point - pivot);
}

}  // namespace game
