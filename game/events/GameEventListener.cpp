#include "game/events/GameEventListener.h"

#include "engine/core/Log.h"
#include "engine/runtime/Delay.h"

namespace game {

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
