// Web Audio fed by the game's own mixer. The browser gives no audio thread without cross-origin
// isolation, so the frame loop mixes what the elapsed frame owes, as the silent device does, and
// hands it to the page, which queues it back to back on an AudioContext. Browsers refuse sound
// until a gesture: until the first touch the page drops the blocks and the game plays silently,
// its clips still ending on time.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/platform/web/WebPlatform.h"

// clang-format off
EM_JS(int, satchel_audio_ready, (), {
    return (typeof AudioContext !== 'undefined' || typeof webkitAudioContext !== 'undefined') ? 1 : 0;
});
EM_JS(void, satchel_audio_push, (const float* samples, int frames, int rate), {
    if (Module["satchelAudioPush"]) Module["satchelAudioPush"](HEAPF32.subarray(samples >> 2, (samples >> 2) + frames * 2), frames, rate);
});
// clang-format on

namespace engine {

namespace {

class WebAudioDevice : public AudioDevice {
public:
    explicit WebAudioDevice(Mixer& mixer) : mixer_(mixer) {}
    std::string kind() const override { return "web-audio"; }
    void advance(double seconds) override {
        owed_ += seconds * rate();
        // A hidden tab comes back owing seconds: nobody heard them, so only a short block is
        // mixed and the rest is let go, as the silent device lets a backlog go.
        if (!std::isfinite(owed_)) owed_ = 0;
        owed_ = std::min(owed_, 0.25 * rate());
        const double whole = std::floor(owed_);
        if (whole <= 0) return;
        owed_ -= whole;
        const auto frames = static_cast<std::size_t>(whole);
        block_.resize(2 * frames);
        mixer_.mix(block_.data(), frames);
        satchel_audio_push(block_.data(), static_cast<int>(frames), rate());
    }

private:
    Mixer& mixer_;
    double owed_ = 0;
    std::vector<float> block_;
};

}  // namespace

std::unique_ptr<AudioDevice> openWebAudio(Mixer& mixer, std::string& why) {
    if (!satchel_audio_ready()) {
        why = "this browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<WebAudioDevice>(mixer);
}

}  // namespace engine
