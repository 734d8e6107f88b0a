#pragma once
#include "engine/core/Math.h"
#include "engine/object/Component.h"

namespace engine {

// A rectangle of the screen-space UI, placed relative to its parent rectangle. Anchors are
// fractions of the parent (0,0 lower left, 1,1 upper right); the offsets move the rectangle's
// lower-left and upper-right edges away from their anchors, in UI units. Layout and drawing come
// with the UI itself; for now game code positions rectangles through these values.
class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{0, 0};
    Vec2 offsetMax{0, 0};
    Vec2 pivot{0.5f, 0.5f};  // the point the rectangle rotates and scales about, as a fraction of its size
};

}  // namespace engine
