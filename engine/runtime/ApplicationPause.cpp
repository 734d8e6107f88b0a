#include "engine/runtime/ApplicationPause.h"

#include <memory>

#include "engine/core/Signal.h"

namespace engine {

namespace {
struct State {
    bool paused = false;
    std::unique_ptr<Signal<bool>> listeners = std::make_unique<Signal<bool>>();
};
// Never destroyed: a subscription that ends while statics go at exit still finds its list.
State& state() {
    static State* s = new State;
    return *s;
}
}  // namespace

Subscription ApplicationPause::subscribe(Listener listener) {
    return state().listeners->subscribe(std::move(listener));
}

void ApplicationPause::raise(bool paused) {
    if (state().paused == paused) return;
    state().paused = paused;
    state().listeners->emit(paused);
}

bool ApplicationPause::paused() { return state().paused; }

// A fresh list: subscriptions from before the reset end nothing of the new one.
void ApplicationPause::reset() { state() = State{}; }

}  // namespace engine
