#pragma once

namespace engine {

// A slow-motion moment: the time scale drops to `scale` at once, holds there for `holdSeconds`
// and eases back to 1 over `recoverSeconds` (a smoothstep, so the return has no kink at either
// end). Its clock is real time: whoever owns it advances it by the unscaled frame time and sets
// the engine's time scale from what it returns, so that a moment lasts as long whatever it does
// to game time.
class TimeScaleMoment {
public:
    void start(double scale, double holdSeconds, double recoverSeconds);
    // Moves the moment on by `unscaledSeconds` and returns the time scale for what follows:
    // 1 once the moment is over (and when none was started).
    double advance(double unscaledSeconds);
    double scale() const;
    bool active() const { return active_; }
    void stop() { active_ = false; }

private:
    double low_ = 1, hold_ = 0, recover_ = 0, elapsed_ = 0;
    bool active_ = false;
};

}  // namespace engine
