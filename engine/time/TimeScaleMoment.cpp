/*
 * Computes the time scale afresh from the total elapsed_ at every call, so frame length does not
 * change the shape of the curve.
 */
#include "engine/time/TimeScaleMoment.h"

#include <algorithm>

namespace engine {

void TimeScaleMoment::start(double scale, double holdSeconds, double recoverSeconds) {
    low_ = std::clamp(scale, 0.0, 1.0);
    hold_ = std::max(0.0, holdSeconds);
    recover_ = std::max(0.0, recoverSeconds);
    elapsed_ = 0;
    active_ = true;
}

double TimeScaleMoment::scale() const {
    if (!active_) return 1;
    if (elapsed_ < hold_) return low_;
    // Keeps the division below from dividing by zero, as when hold and recovery are both 0.
    if (recover_ <= 0) return 1;
    const double x = std::min(1.0, (elapsed_ - hold_) / recover_);
    // Half-way through recovery from 0.2, x is 0.5, the smoothstep 0.25 * 2 = 0.5 and the scale
    // 0.6.
    return low_ + (1 - low_) * x * x * (3 - 2 * x);
}

double TimeScaleMoment::advance(double unscaledSeconds) {
    if (!active_) return 1;
    elapsed_ += std::max(0.0, unscaledSeconds);
    if (elapsed_ >= hold_ + recover_) active_ = false;
    return scale();
}

}  // namespace engine
