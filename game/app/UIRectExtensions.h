#pragma once
#include "engine/ui/UiRect.h"

namespace game {

// Edge insets for stretched rectangles: each setter moves one edge and keeps the other coordinate
// of the offset it writes. Right and top are insets from the upper-right anchor, hence negated.
struct AppUIRectExtensions {
    static void SetLeft(engine::UiRect& rt, float left);
    static void SetRight(engine::UiRect& rt, float right);
    static void SetTop(engine::UiRect& rt, float top);
    static void SetBottom(engine::UiRect& rt, float bottom);
};

}  // namespace game
