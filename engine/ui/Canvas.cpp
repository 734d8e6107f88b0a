/*
 * Works out how a canvas maps its UI units to screen pixels. size() divides the screen by
 * scaleFactor(), and rootSpace() builds on both; nothing is cached, so a changed screen size shows
 * at the next call.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/object/SceneObject.h"

namespace engine {

bool Canvas::isRoot() const {
    for (const SceneObject* p = object().parent(); p; p = p->parent())
        if (p->getComponent<UiRect>() || p->getComponent<Canvas>()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    const auto& app = Application::settings();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.f;
    // Blending the logarithms blends the ratios as powers: a 2160x1920 screen against 1080x1920
    // gives w = 1 and h = 0, so a match of 0.5 yields 2^0.5, about 1.41.
    const float w = std::log2(static_cast<float>(app.screenWidth) / referenceResolution.x);
    const float h = std::log2(static_cast<float>(app.screenHeight) / referenceResolution.y);
    return std::exp2(w + (h - w) * matchWidthOrHeight);
}

Vec2 Canvas::size() const {
    const auto& app = Application::settings();
    return Vec2(static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight)) / scaleFactor();
}

UiSpace Canvas::rootSpace() const {
    const auto& app = Application::settings();
    const UiRect* r = object().getComponent<UiRect>();
    const Vec2 pivot = r ? r->pivot : Vec2(0.5f);
    const float k = scaleFactor();
    const Vec2 s = size();
    UiSpace out;
    out.scale = Vec2(k);
    out.origin = pivot * Vec2(static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight));
    // Local zero is the pivot: at 0.25, a width of 1000 runs from -250 to 750.
    out.rect = {-pivot * s, (Vec2(1) - pivot) * s};
    return out;
}

}  // namespace engine
