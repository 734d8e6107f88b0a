/*
 * Finds a graphic's rectangle and tests points against an image's rounded shape.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/object/SceneObject.h"
#include "engine/ui/UiRect.h"

namespace engine {

UiRect* Graphic::rectTransform() const { return object().getComponent<UiRect>(); }

bool Image::containsLocal(Vec2 local) const {
    const UiRect* rt = rectTransform();
    if (!rt) return false;
    const Rect r = rt->rect();
    if (!r.contains(local)) return false;
    // Limited to half the shorter side, so that the corner squares cannot overlap: on a 100 by 40
    // image a radius of 30 becomes 20.
    const float radius = std::min({cornerRadius, r.width() * 0.5f, r.height() * 0.5f});
    if (radius <= 0) return true;
    // Inside unless in a corner square and outside that corner's circle.
    const Vec2 inner = glm::clamp(local, r.min + Vec2(radius), r.max - Vec2(radius));
    // Zero on an axis where the point is at least a radius from both edges.
    const Vec2 d = local - inner;
    return glm::dot(d, d) <= radius * radius;
}

nlohmann::json Image::dumpState() const { return {{"color", {color.r, color.g, color.b, color.a}}}; }

}  // namespace engine
