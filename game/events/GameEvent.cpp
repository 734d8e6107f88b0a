#include "game/events/GameEvent.h"

#include <algorithm>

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
    walkListeners(eventListeners, version_, [](GameEventListener& l) { l.OnEventRaised(); });
}

void GameEvent::RaiseWithDelay(int millisecondsDelay) {
    engine::Ref<GameEvent> self(this);
    engine::Delay::after(millisecondsDelay, [self] {
        if (auto* e = self.get()) e->Raise();
    });
}

void GameEvent::RegisterListener(GameEventListener* listener) {
    for (auto& l : eventListeners)
        if (l.get() == listener) return;
    eventListeners.emplace_back(listener);
    ++version_;
}

void GameEvent::UnregisterListener(GameEventListener* listener) {
    // Stale entries go too: a listener is unregistered on disable, so one should never linger.
    std::erase_if(eventListeners, [&](auto& l) { return l.get() == listener || !l; });
    ++version_;
}

nlohmann::json GameEvent::dumpState() const { return {{"raised", raised_}}; }

}  // namespace game
