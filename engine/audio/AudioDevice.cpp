#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SilentAudioDevice::advance(double seconds) {
    owed_ += seconds * rate();
    const double whole = std::floor(owed_);
    if (whole <= 0) return;
    owed_ -= whole;
    auto frames = static_cast<std::size_t>(whole);
    constexpr std::size_t kChunk = 4096;
    scratch_.resize(2 * kChunk);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kChunk);
        mixer_.mix(scratch_.data(), n);
        frames -= n;
    }
}

}  // namespace engine
