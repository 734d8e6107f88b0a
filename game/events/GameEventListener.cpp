#include "game/events/GameEventListener.h"

#include "engine/core/Log.h"
#include "engine/runtime/Delay.h"

namespace game {

void scheduleDelayedResponse(const engine::CallbackList<>& delayedResponse, int millisecondsDelay) {
    // A copy: the delayed call outlives the listener when a scene reload comes in between, and
    // its entries skip whatever has been destroyed by then.
    engine::Delay::after(millisecondsDelay, [delayed = delayedResponse] { delayed.invoke(); });
}

void warnListenerWithoutEvent(const engine::Component& listener) {
    engine::Log::warning("listener on \"" + listener.object().path() + "\" has no event to listen to");
}

void GameEventListener::OnEventRaised() {
    Response.invoke();
    if (WithDelayedResponse) scheduleDelayedResponse(DelayedResponsee, millisecondsDelay);
}

void GameEventListener::onEnabled() {
    if (auto* e = Event.get()) e->RegisterListener(this);
    else warnListenerWithoutEvent(*this);
}

void GameEventListener::onDisabled() {
    if (auto* e = Event.get()) e->UnregisterListener(this);
}

}  // namespace game
