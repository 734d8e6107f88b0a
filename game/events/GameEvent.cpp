/*
 * Each raise passes a nesting check shared by all events, is counted, then runs the asset's own
 * callbacks and after them the registered listeners. Raises after a scene load or a delay go
 * through the same Raise(), so the same limit and count apply. Delayed calls and listener entries
 * look their target up when they run and skip one that is gone.
 */
#include "game/events/GameEvent.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/runtime/Delay.h"
#include "engine/runtime/Engine.h"
#include "game/events/GameEventListener.h"

namespace game {

void GameEvent::LoadEverytime() {
    if (CallOnSceneLoad) Raise();
}

namespace {
engine::NestingState& raises() {
    // One state for the whole program, so a chain running through several different events still
    // adds up to one depth.
    static engine::NestingState state;
    return state;
}
}  // namespace

RaiseNesting::RaiseNesting(const engine::Asset& event)
    : guard_(raises(), &event, [&event] {
          const std::string& name = event.path().empty() ? event.name() : event.path();
          return "event \"" + name + "\" raised with " + std::to_string(kMaxDepth) +
                 " raises already under way, most likely from its own response; it is not raised again until "
                 "they return";
      }) {}

void GameEvent::Raise() {
    // Must stay a named local: it has to live until both calls below return, so that raises made
    // by their callbacks count as nested.
    const RaiseNesting nested(*this);
    if (!nested.admitted()) return;
    ++raised_;
    Response.invoke();
    eventListeners.emit();
}

void GameEvent::RaiseWithDelay(int millisecondsDelay) {
    engine::Ref<GameEvent> self(this);
    engine::Delay::after(millisecondsDelay, [self] {
        if (auto* e = self.get()) e->Raise();
    });
}

void GameEvent::RegisterListener(GameEventListener* listener) {
    eventListeners.add(listener, [l = engine::Ref<GameEventListener>(listener)] {
        if (GameEventListener* live = l.get()) live->OnEventRaised();
    });
}
void GameEvent::UnregisterListener(GameEventListener* listener) { eventListeners.remove(listener); }

nlohmann::json GameEvent::dumpState() const { return {{"raised", raised_}}; }

}  // namespace game
