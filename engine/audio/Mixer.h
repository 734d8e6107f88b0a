#pragma once
#include <atomic>
#include <cstddef>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Sums the playing voices into stereo float frames. Voices are slots reused after release. The
// mixer does no locking: the device that calls `mix` from its own thread provides the lock.
class Mixer {
public:
    struct Voice {
        AudioClipPtr clip;
        std::size_t cursor = 0;  // next frame to play
        float volume = 1;
        bool loop = false;
        bool playing = false;
        bool inUse = false;
    };

    int acquire();
    void release(int id);
    Voice& voice(int id) { return voices_[static_cast<std::size_t>(id)]; }
    const Voice& voice(int id) const { return voices_[static_cast<std::size_t>(id)]; }
    std::size_t voiceCount() const { return voices_.size(); }

    // Writes `frames` stereo frames (2 * frames floats) and moves every playing voice on; a voice
    // without loop stops when its clip has played through.
    void mix(float* out, std::size_t frames);
    // Moves every playing voice on by `frames` as `mix` would, writing nothing: where nobody
    // listens, a clip still ends on the frame it would have ended on a speaker.
    void advance(std::size_t frames);

    // A muted mixer writes silence and moves its voices on as `mix` would, so that a sound
    // started while muted ends when it would have; set from the main thread, read by the device's.
    void setMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }
    bool muted() const { return muted_.load(std::memory_order_relaxed); }

private:
    std::vector<Voice> voices_;
    std::atomic<bool> muted_{false};
    void limit(float* out, std::size_t frames);
    float gain_ = 1;  // the limiter's, 1 when nothing has come near full scale lately
};

}  // namespace engine
