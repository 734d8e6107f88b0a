#include "game/events/GameEvent.h"

#include <algorithm>

#include "engine/core/Log.h"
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

void GameEventListener::OnEventRaised() {
    Response.invoke();
    if (WithDelayedResponse) {
        // A copy: the delayed call outlives this component when a scene reload comes in between,
        // and its entries skip whatever has been destroyed by then.
        auto delayed = DelayedResponsee;
        engine::Delay::after(millisecondsDelay, [delayed] { delayed.invoke(); });
    }
}

void GameEventListener::onEnabled() {
    if (auto* e = Event.get()) e->RegisterListener(this);
    else engine::Log::warning("listener on \"" + object().path() + "\" has no event to listen to");
}

void GameEventListener::onDisabled() {
    if (auto* e = Event.get()) e->UnregisterListener(this);
}

}  // namespace game
