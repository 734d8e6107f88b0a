#pragma once

namespace game {
// Reflection for the screen manager, its panels and the widgets and buttons of the screens.
void registerScreenTypes();
}  // namespace game
