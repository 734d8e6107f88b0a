#include "engine/runtime/ApplicationPause.h"

#include <map>

namespace engine {

namespace {
struct State {
    bool paused = false;
    int next = 1;
    std::map<int, ApplicationPause::Listener> listeners;
};
// Never destroyed: a subscription that ends while statics go at exit still finds its list.
State& state() {
    static State* s = new State;
    return *s;
}
}  // namespace

Subscription ApplicationPause::subscribe(Listener listener) {
    const int id = state().next++;
    state().listeners.emplace(id, std::move(listener));
    return Subscription([id] { state().listeners.erase(id); });
}

void ApplicationPause::raise(bool paused) {
    if (state().paused == paused) return;
    state().paused = paused;
    // A copy: a listener may end its own or another's subscription while being told.
    auto listeners = state().listeners;
    for (auto& [id, l] : listeners)
        if (state().listeners.count(id)) l(paused);
}

bool ApplicationPause::paused() { return state().paused; }

void ApplicationPause::reset() { state() = State{}; }

}  // namespace engine
