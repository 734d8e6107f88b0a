#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SilentAudioDevice::advance(double seconds) {
    owed_ += seconds * rate();
    // A NaN or endless step owes nothing, and more than a minute behind is dropped: a silent device
    // has no one to play the backlog to, and mixing it would hang the frame.
    if (!std::isfinite(owed_)) owed_ = 0;
    owed_ = std::min(owed_, 60.0 * rate());
    const double whole = std::floor(owed_);
    if (whole <= 0) return;
    owed_ -= whole;
    // Nobody hears the mix, so only the voices' places move on.
    mixer_.advance(static_cast<std::size_t>(whole));
}

}  // namespace engine
