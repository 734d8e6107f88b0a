#pragma once
#include <functional>

namespace engine {

// Delayed continuations: run `then` once `milliseconds` of scaled game time have passed, at the
// frame-update stage. There is no cancellation, on purpose: whoever needs to drop a pending call
// checks its targets when it runs (callback lists skip destroyed ones).
struct Delay {
    static void after(int milliseconds, std::function<void()> then);
};

}  // namespace engine
