#include "engine/ui/ContentSizeFitter.h"

#include "engine/object/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace engine {

void ContentSizeFitter::fit() {
    if (!enabled()) return;
    UiRect* rt = object().getComponent<UiRect>();
    Text* text = object().getComponent<Text>();
    if (!rt || !text) return;
    const Vec2 preferred = text->preferredSize();
    // A text has no minimum of its own: it can always be cut or wrapped.
    auto target = [](FitMode mode, float wanted) { return mode == FitMode::PreferredSize ? wanted : 0.f; };
    const Vec2 pad = glm::max(padding, Vec2(0));
    bool resized = false;
    const Vec2 size = rt->size();
    if (horizontalFit != FitMode::Unconstrained && size.x != target(horizontalFit, preferred.x) + pad.x) {
        rt->setSizeWithCurrentAnchors(Axis::Horizontal, target(horizontalFit, preferred.x) + pad.x);
        resized = true;
    }
    if (verticalFit != FitMode::Unconstrained && size.y != target(verticalFit, preferred.y) + pad.y) {
        rt->setSizeWithCurrentAnchors(Axis::Vertical, target(verticalFit, preferred.y) + pad.y);
        resized = true;
    }
    // The characters sit relative to the rectangle, so a new size means a new layout.
    if (resized) text->setHavePropertiesChanged(true);
}

}  // namespace engine
