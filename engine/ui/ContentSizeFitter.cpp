#include "engine/ui/ContentSizeFitter.h"

#include "engine/object/SceneObject.h"
#include "engine/text/Text.h"
#include "engine/ui/UiRect.h"

namespace engine {

void ContentSizeFitter::fit() {
    if (!enabled()) return;
    UiRect* rt = object().getComponent<UiRect>();
    Text* text = object().getComponent<Text>();
    if (!rt || !text) return;
    const Vec2 preferred = text->preferredSize();
    bool resized = false;
    if (horizontalFit != FitMode::Unconstrained && rt->size().x != preferred.x) {
        rt->setSizeWithCurrentAnchors(Axis::Horizontal, horizontalFit == FitMode::PreferredSize ? preferred.x : 0.f);
        resized = true;
    }
    if (verticalFit != FitMode::Unconstrained && rt->size().y != preferred.y) {
        rt->setSizeWithCurrentAnchors(Axis::Vertical, verticalFit == FitMode::PreferredSize ? preferred.y : 0.f);
        resized = true;
    }
    // The characters sit relative to the rectangle, so a new size means a new layout.
    if (resized) text->setHavePropertiesChanged(true);
}

}  // namespace engine
