#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

int Mixer::acquire() {
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].inUse) {
            voices_[i] = Voice{};
            voices_[i].inUse = true;
            return static_cast<int>(i);
        }
    // Growing the pool may move it, so a Voice reference held across acquire can dangle.
    voices_.push_back(Voice{});
    voices_.back().inUse = true;
    return static_cast<int>(voices_.size() - 1);
}

void Mixer::release(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= voices_.size()) return;
    voices_[static_cast<std::size_t>(id)] = Voice{};
}

void Mixer::advance(std::size_t frames) {
    for (Voice& v : voices_) {
        if (!v.playing) continue;
        const std::size_t length = v.clip ? v.clip->frames() : 0;
        if (length == 0) {
            v.playing = false;
        } else if (v.loop) {
            // Length 100, cursor 90, frames 250: (90 + 50) % 100 = 40, where mix would also stop.
            v.cursor = (v.cursor + frames % length) % length;
        } else if (frames >= length - v.cursor) {
            v.cursor = 0;  // played through, as mix leaves it
            v.playing = false;
        } else {
            v.cursor += frames;
        }
    }
}

void Mixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    if (muted()) return advance(frames);
    for (Voice& v : voices_) {
        if (!v.playing) continue;
        const std::size_t length = v.clip ? v.clip->frames() : 0;
        if (length == 0) {
            v.playing = false;
            continue;
        }
        // Frames not made yet (the clip is still being prepared) are silence; the cursor moves on.
        const std::size_t ready = v.clip->readyFrames();
        const float* src = v.clip->samples();
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t n = std::min(frames - done, length - v.cursor);
            const std::size_t audible = v.cursor < ready ? std::min(n, ready - v.cursor) : 0;
            const float* s = src + 2 * v.cursor;
            float* d = out + 2 * done;
            for (std::size_t i = 0; i < 2 * audible; ++i) d[i] += s[i] * v.volume;
            done += n;
            v.cursor += n;
            if (v.cursor == length) {
                v.cursor = 0;
                if (!v.loop) {
                    v.playing = false;
                    break;
                }
            }
        }
    }
    limit(out, frames);
}

void Mixer::limit(float* out, std::size_t frames) {
    // Sounds that meet (a blast over the music and a hit) would sum past full scale and clip: the
    // gain drops at once to what keeps the frame at the ceiling, and comes back over about 50 ms.
    constexpr float kCeiling = 0.8913f;  // -1 dBFS
    // Per frame, a quarter of the way back each 12.5 ms: near 1 again after 50 ms.
    constexpr float kRecovery = 4.0f / (0.05f * static_cast<float>(AudioClip::kDeviceRate));
    for (std::size_t f = 0; f < frames; ++f) {
        float& l = out[2 * f];
        float& r = out[2 * f + 1];
        const float peak = std::max(std::abs(l), std::abs(r));
        if (peak * gain_ > kCeiling) gain_ = kCeiling / peak;
        l *= gain_;
        r *= gain_;
        gain_ = std::min(1.0f, gain_ + (1.0f - gain_) * kRecovery);
    }
}

}  // namespace engine
