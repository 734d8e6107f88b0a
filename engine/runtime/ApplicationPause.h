#pragma once
#include <functional>

#include "engine/core/Subscription.h"

namespace engine {

// The application's pause state: a window raises it on focus loss and regain, the headless input
// timeline with {"t": s, "app": "pause"|"resume"}. Listeners hear every change, not repeats.
// The listeners follow engine::Signal's rules.
class ApplicationPause {
public:
    using Listener = std::function<void(bool paused)>;
    static Subscription subscribe(Listener listener);
    static void raise(bool paused);
    static bool paused();
    static void reset();  // running again, no listeners (tests)
};

}  // namespace engine
