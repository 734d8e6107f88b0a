/*
 * Static access to the clock of the current Engine, plus a delay that queues a callback with that
 * same engine. Nothing is cached here: each call looks the engine up again.
 */
#include "engine/runtime/Time.h"

#include "engine/core/Log.h"
#include "engine/runtime/Delay.h"
#include "engine/runtime/Engine.h"

namespace engine {

double Time::time() { return Engine::current().clock().time; }
double Time::deltaTime() { return Engine::current().clock().deltaTime; }
double Time::unscaledTime() { return Engine::current().clock().unscaledTime; }
double Time::unscaledDeltaTime() { return Engine::current().clock().unscaledDeltaTime; }
double Time::timeScale() { return Engine::current().clock().timeScale; }
// A negative scale becomes 0.
void Time::setTimeScale(double scale) { Engine::current().clock().timeScale = scale < 0 ? 0 : scale; }
double Time::fixedDeltaTime() { return Engine::current().clock().fixedDeltaTime; }
// A step of zero or less is ignored and the former one stays.
void Time::setFixedDeltaTime(double step) {
    if (step > 0) Engine::current().clock().fixedDeltaTime = step;
}
double Time::fixedTime() { return Engine::current().clock().fixedTime; }
long long Time::frameCount() { return Engine::current().clock().frameCount; }
bool Time::inFixedStep() { return Engine::current().clock().inFixedStep; }

void Delay::after(int milliseconds, std::function<void()> then) {
    if (milliseconds < 0) {
        Log::warning("a delay of " + std::to_string(milliseconds) + " ms is negative; running it at the next update");
        milliseconds = 0;
    }
    Engine& e = Engine::current();
    // Due on scaled game time: 1500 ms asked at 2.0 s falls due at 3.5. Dividing by 1000.0 keeps
    // fractions that integer division would lose.
    e.addDelayed(e.clock().time + milliseconds / 1000.0, std::move(then));
}

}  // namespace engine
