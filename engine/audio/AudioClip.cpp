/*
 * Holds a sound as a name, a source format and a length at the device rate, and makes the stereo
 * float samples only on the first call of stereo(). Both constructors go through setLength, which
 * fixes the frame count before any conversion. convert then fills exactly that many frames, from
 * samples kept in memory or from the file read again, and falls back to silence of the same length
 * if the file fails or has changed.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, PcmData pcm, int deviceRate)
    : name_(std::move(name)), sourceRate_(pcm.rate), sourceChannels_(pcm.channels), deviceRate_(deviceRate) {
    // The length is taken before the samples are moved away. A clip of no frames keeps frames_ at
    // 0 and stores no samples.
    setLength(pcm.frames(), pcm.rate);
    if (frames_ > 0) pcm_ = std::move(pcm);
}

AudioClip::AudioClip(std::string name, std::string file, const WavInfo& info, int deviceRate)
    : name_(std::move(name)), file_(std::move(file)), sourceRate_(info.rate), sourceChannels_(info.channels),
      deviceRate_(deviceRate) {
    setLength(info.frames, info.rate);
}

void AudioClip::setLength(std::size_t inFrames, int rate) {
    // Leaves frames_ at 0, which convert takes as nothing to make; it also keeps a rate of 0 out
    // of the division.
    if (inFrames == 0 || rate <= 0) return;
    // For example, 22050 frames at 44100 Hz become 22050 * 48000 / 44100 = 24000 frames at 48000
    // Hz. The product is taken in double, so it cannot overflow an integer.
    const std::size_t outFrames =
        static_cast<std::size_t>(std::llround(static_cast<double>(inFrames) * deviceRate_ / rate));
    // The resampled clip is what costs memory: a bound on its length bounds what one file may take.
    if (outFrames > static_cast<std::size_t>(deviceRate_) * kMaxSeconds)
        throw Error(name_, "", "longer than " + std::to_string(kMaxSeconds) + " s; a clip is a short effect");
    frames_ = outFrames;
}

const std::vector<float>& AudioClip::stereo() const {
    // Threads that call at the same time wait for the one that converts; after that the samples no
    // longer change, so they can be read without a lock.
    std::call_once(converted_, [this] { convert(); });
    return stereo_;
}

void AudioClip::convert() const {
    const std::size_t outFrames = frames_;
    if (outFrames == 0) return;
    // Moved into a local so that the source samples are freed when the conversion ends and only
    // the float frames remain.
    PcmData pcm = std::move(pcm_);
    pcm_ = PcmData{};
    if (!file_.empty()) {
        try {
            pcm = readWav(file_);
        } catch (const Error& e) {
            Log::error(std::string(e.what()) + " (read again to play it; it plays silence)");
            stereo_.assign(outFrames * 2, 0.0f);
            return;
        }
        // The mixer was told the length at load: a file changed since plays silence rather than
        // a different length.
        if (pcm.rate != sourceRate_ || pcm.channels != sourceChannels_ ||
            static_cast<std::size_t>(std::llround(static_cast<double>(pcm.frames()) * deviceRate_ / pcm.rate)) != outFrames) {
            Log::error(file_ + ": changed since the game started; it plays silence");
            stereo_.assign(outFrames * 2, 0.0f);
            return;
        }
    }
    const std::size_t inFrames = pcm.frames();
    // A mono clip gives its one channel to both sides; with more than two channels, the first two
    // are used. Dividing by 32768 maps -32768 to -1 and 32767 to just under 1.
    auto sample = [&](std::size_t frame, int channel) {
        const int c = pcm.channels == 1 ? 0 : channel;
        return static_cast<float>(pcm.samples[frame * static_cast<std::size_t>(pcm.channels) + static_cast<std::size_t>(c)]) /
               32768.0f;
    };
    stereo_.resize(outFrames * 2);
    // At equal rates outFrames equals the number of source frames, so the loops below can index
    // the input directly.
    if (pcm.rate == deviceRate_) {
        // Stored at the device's rate (as the game's own sounds are): nothing to interpolate.
        const std::int16_t* in = pcm.samples.data();
        float* out = stereo_.data();
        constexpr float kScale = 1.0f / 32768.0f;
        if (pcm.channels == 1) {
            for (std::size_t i = 0; i < outFrames; ++i) out[2 * i] = out[2 * i + 1] = static_cast<float>(in[i]) * kScale;
        } else {
            const auto stride = static_cast<std::size_t>(pcm.channels);
            for (std::size_t i = 0; i < outFrames; ++i) {
                out[2 * i] = static_cast<float>(in[i * stride]) * kScale;
                out[2 * i + 1] = static_cast<float>(in[i * stride + 1]) * kScale;
            }
        }
        return;
    }
    // Linear interpolation: enough for short effects, and it keeps the cost of a load negligible.
    const double step = static_cast<double>(pcm.rate) / deviceRate_;
    // From 44100 to 48000 Hz the step is 0.91875: output frame 10 falls at 9.1875, so it is source
    // frame 9 plus 0.1875 of the way to frame 10.
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const auto a = std::min(static_cast<std::size_t>(pos), inFrames - 1);
        // Past the last source frame there is no neighbour, so the last sample is held instead of
        // reading beyond the end.
        const std::size_t b = std::min(a + 1, inFrames - 1);
        const auto t = static_cast<float>(pos - static_cast<double>(a));
        for (int ch = 0; ch < 2; ++ch)
            stereo_[2 * i + static_cast<std::size_t>(ch)] = sample(a, ch) + (sample(b, ch) - sample(a, ch)) * t;
    }
}

std::shared_ptr<const AudioClip> AudioClip::load(const std::string& file, const std::string& name, int deviceRate) {
    const WavInfo info = checkWav(file);
    // The constructor is private, which make_shared could not call, hence the plain new.
    return std::shared_ptr<const AudioClip>(new AudioClip(name, file, info, deviceRate));
}

}  // namespace engine
