/*
 * Stores each edge inset in one component of offsetMin or offsetMax, so calls combine in any
 * order; SetRight(rt, 10) gives offsetMax.x = -10.
 */
#include "game/app/UIRectExtensions.h"

namespace game {

void AppUIRectExtensions::SetLeft(engine::UiRect& rt, float left) { rt.offsetMin.x = left; }
void AppUIRectExtensions::SetRight(engine::UiRect& rt, float right) { rt.offsetMax.x = -right; }
void AppUIRectExtensions::SetTop(engine::UiRect& rt, float top) { rt.offsetMax.y = -top; }
void AppUIRectExtensions::SetBottom(engine::UiRect& rt, float bottom) { rt.offsetMin.y = bottom; }

}  // namespace game
