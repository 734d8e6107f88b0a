#pragma once

namespace game {
// Registers every type of the game with the engine's reflection and binds the start-up hooks.
void registerGameModule();
}  // namespace game
