#pragma once

namespace game {
// Registers the flex layout (RenderBox, Row, Column, Expanded) and CurvedText with reflection.
void registerUiLayoutTypes();
}  // namespace game
