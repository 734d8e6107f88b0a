/*
 * Registers InputReader as an asset type without exposing any of its events.
 */
#include "game/gameplay/InputReader.h"

#include "engine/data/Reflection.h"

namespace game {

void registerInputReaderTypes() { engine::reflect<InputReader>("InputReader").base<engine::Asset>(); }

}  // namespace game
