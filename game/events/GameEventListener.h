#pragma once
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "game/events/GameEvent.h"

namespace game {

// Answers an event while enabled: its own callback list at once, and optionally a second one
// after a delay in game time. Pending delayed responses are never cancelled.
// What both listener kinds do besides their own response: start the delayed response, and say
// so when a listener has no event to register with.
void scheduleDelayedResponse(const engine::CallbackList<>& delayedResponse, int millisecondsDelay);
void warnListenerWithoutEvent(const engine::Component& listener);

class GameEventListener : public engine::Component {
public:
    engine::Ref<GameEvent> Event;
    engine::CallbackList<> Response;
    bool WithDelayedResponse = false;
    int millisecondsDelay = 0;  // milliseconds of scaled game time
    engine::CallbackList<> DelayedResponsee;

    void OnEventRaised();

protected:
    void onEnabled() override;
    void onDisabled() override;
};

}  // namespace game
