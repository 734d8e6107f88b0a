#include "game/ui/Buttons.h"

#include "engine/core/Log.h"

namespace game {

void StateButton::State(bool value) {
    state = value;
    engine::SceneObject* overlay = ForegroundOpacity.get();
    if (!overlay) {
        engine::Log::error("StateButton " + object().path() + ": no ForegroundOpacity to show or hide");
        return;
    }
    overlay->SetActive(!value);
}

}  // namespace game
