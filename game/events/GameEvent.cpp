#include "game/events/GameEvent.h"

#include "engine/runtime/Delay.h"
#include "engine/runtime/Engine.h"
#include "game/events/GameEventListener.h"

namespace game {

void GameEvent::LoadEverytime() {
    if (CallOnSceneLoad) Raise();
}

void GameEvent::Raise() {
    ++raised_;
    Response.invoke();
    eventListeners.walk([](GameEventListener& l) { l.OnEventRaised(); });
}

void GameEvent::RaiseWithDelay(int millisecondsDelay) {
    engine::Ref<GameEvent> self(this);
    engine::Delay::after(millisecondsDelay, [self] {
        if (auto* e = self.get()) e->Raise();
    });
}

void GameEvent::RegisterListener(GameEventListener* listener) { eventListeners.add(listener); }
void GameEvent::UnregisterListener(GameEventListener* listener) { eventListeners.remove(listener); }

nlohmann::json GameEvent::dumpState() const { return {{"raised", raised_}}; }

}  // namespace game
