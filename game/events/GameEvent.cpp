#include "game/events/GameEvent.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Delay.h"
#include "engine/runtime/Engine.h"
#include "game/events/GameEventListener.h"

namespace game {

void GameEvent::LoadEverytime() {
    if (CallOnSceneLoad) Raise();
}

namespace {
struct Nesting {
    int depth = 0;
    std::vector<const engine::Asset*> stopped;  // events stopped in the cascade under way
};
Nesting& nesting() {
    static Nesting n;
    return n;
}
}  // namespace

RaiseNesting::RaiseNesting(const engine::Asset& event) {
    Nesting& n = nesting();
    if (std::find(n.stopped.begin(), n.stopped.end(), &event) != n.stopped.end()) return;
    if (n.depth >= kMaxDepth) {
        n.stopped.push_back(&event);
        const std::string& name = event.path().empty() ? event.name() : event.path();
        engine::Log::error("event \"" + name + "\" raised with " + std::to_string(kMaxDepth) +
                           " raises already under way, most likely from its own response; it is not raised "
                           "again until they return");
        return;
    }
    ++n.depth;
    admitted_ = true;
}

RaiseNesting::~RaiseNesting() {
    if (!admitted_) return;
    Nesting& n = nesting();
    if (--n.depth == 0) n.stopped.clear();
}

void GameEvent::Raise() {
    const RaiseNesting nested(*this);
    if (!nested.admitted()) return;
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
