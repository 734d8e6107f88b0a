#include "game/GameModule.h"

namespace game {
void registerGameModule() {}
}  // namespace game
