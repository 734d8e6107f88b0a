#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SilentAudioDevice::advance(double seconds) {
    owed_ += seconds * rate();
    const double whole = std::floor(owed_);
    if (whole <= 0) return;
    owed_ -= whole;
    // Nobody hears the mix, so only the voices' places move on.
    mixer_.advance(static_cast<std::size_t>(whole));
}

}  // namespace engine
