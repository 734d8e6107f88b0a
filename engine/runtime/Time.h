#pragma once

namespace engine {

// Clocks of the running engine, all in seconds.
struct Time {
    static double time();            // scaled game time since boot
    static double deltaTime();       // scaled duration of this frame (the fixed step inside physics steps)
    static double unscaledTime();
    static double unscaledDeltaTime();
    static double timeScale();
    static void setTimeScale(double scale);
    static double fixedDeltaTime();  // physics step, 0.02 by default
    static void setFixedDeltaTime(double step);
    static double fixedTime();
    static long long frameCount();
    static bool inFixedStep();
};

}  // namespace engine
