/*
 * Turns a WAV file, samples in memory or a synthesizer recipe into interleaved stereo floats at
 * the device's rate. Construction settles the length in output frames; prepare() then makes the
 * frames from front to back under a mutex and publishes each finished stretch by a release store
 * of ready_, which pairs with the acquire load in readyFrames(). A reader may therefore use
 * samples() below that count without the mutex.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, PcmData pcm, int deviceRate)
    : name_(std::move(name)), sourceRate_(pcm.rate), sourceChannels_(pcm.channels), deviceRate_(deviceRate) {
    // The length is taken before the samples are moved away, and a clip that is too long throws
    // here. With no usable length frames_ stays 0, the samples are dropped and the clip counts as
    // prepared.
    setLength(pcm.frames(), pcm.rate);
    if (frames_ > 0) pcm_ = std::move(pcm);
    (void)stereo();
}

AudioClip::AudioClip(std::string name, std::string file, const WavInfo& info, int deviceRate)
    : name_(std::move(name)), file_(std::move(file)), sourceRate_(info.rate), sourceChannels_(info.channels),
      deviceRate_(deviceRate) {
    setLength(info.frames, info.rate);
}

void AudioClip::setLength(std::size_t inFrames, int rate) {
    if (inFrames == 0 || rate <= 0) return;
    // Rounded to the nearest frame: 1000 frames at 44100 Hz become 1088 at 48000. prepare()
    // repeats this formula to compare a file with its length at load, so the two must stay the
    // same.
    const std::size_t outFrames =
        static_cast<std::size_t>(std::llround(static_cast<double>(inFrames) * deviceRate_ / rate));
    // The resampled clip is what costs memory: a bound on its length bounds what one file may take.
    if (outFrames > static_cast<std::size_t>(deviceRate_) * kMaxSeconds)
        throw Error(name_, "", "longer than " + std::to_string(kMaxSeconds) + " s; a clip is a short effect");
    frames_ = outFrames;
}

std::shared_ptr<const AudioClip> AudioClip::fromRecipe(const SynthRecipe& recipe, const std::string& name, int deviceRate) {
    auto synth = std::make_unique<SynthRenderer>(recipe);
    WavInfo info;
    info.rate = recipe.rate;
    info.channels = 1;
    info.frames = synth->frames();
    // The constructor is private, which rules out make_shared. It makes no frames, so handing over
    // the renderer afterwards is still in time for the first prepare().
    std::shared_ptr<AudioClip> clip(new AudioClip(name, "", info, deviceRate));
    clip->synth_ = std::move(synth);
    return clip;
}

// Called with preparing_ held and stereo_ already sized. Publishing the full length makes
// prepared() true, so the reading is not tried again and the loop in stereo() ends.
void AudioClip::fail(const std::string& why) const {
    Log::error(why);
    pcm_ = PcmData{};
    synth_.reset();
    ready_.store(frames_, std::memory_order_release);  // the zeros stereo_ was made with
}

std::size_t AudioClip::prepare(std::size_t budget) const {
    std::lock_guard lock(preparing_);
    // Relaxed is enough, since ready_ is stored only while this mutex is held.
    const std::size_t ready = ready_.load(std::memory_order_relaxed);
    if (ready >= frames_) return 0;
    if (!started_) {
        started_ = true;
        // Two floats per frame. Sizing it again later would move the buffer under a mixer that
        // holds samples().
        stereo_.assign(frames_ * 2, 0.0f);
        if (!file_.empty()) {
            try {
                pcm_ = readWav(file_);
            } catch (const Error& e) {
                fail(std::string(e.what()) + " (read again to play it; it plays silence)");
                return frames_;
            }
            // The mixer was told the length at load: a file changed since plays silence rather
            // than a different length.
            if (pcm_.rate != sourceRate_ || pcm_.channels != sourceChannels_ ||
                static_cast<std::size_t>(std::llround(static_cast<double>(pcm_.frames()) * deviceRate_ / pcm_.rate)) != frames_) {
                fail(file_ + ": changed since the game started; it plays silence");
                return frames_;
            }
        } else if (synth_) {
            // The input buffer has its full length from the start, so convert() clamps at the
            // clip's real end and not at the end of what is rendered so far.
            pcm_.rate = sourceRate_;
            pcm_.channels = 1;
            pcm_.samples.assign(synth_->frames(), 0);
        }
    }
    // A budget of 0 still makes one frame, so a caller's loop gets on. With 2048 of 5000 frames
    // ready and a budget of 4096, `to` is 5000.
    const std::size_t to = ready + std::min(std::max<std::size_t>(budget, 1), frames_ - ready);
    if (synth_) {
        // The input frames that the output frames up to `to` read, the next one included.
        const std::size_t need = sourceRate_ == deviceRate_
                                     ? to
                                     : static_cast<std::size_t>(static_cast<double>(to) * sourceRate_ / deviceRate_) + 2;
        const std::size_t upTo = std::min(need, synth_->frames());
        // render() is given a count but no position, so pieces must be asked for in order, each
        // starting where the last one ended.
        if (upTo > synthesized_) synthesized_ += synth_->render(pcm_.samples.data() + synthesized_, upTo - synthesized_);
    }
    convert(ready, to);
    // Stored only after convert() has written the frames, so whoever sees the new count also sees
    // their samples.
    ready_.store(to, std::memory_order_release);
    if (to == frames_) {
        pcm_ = PcmData{};
        synth_.reset();
    }
    return to - ready;
}

const std::vector<float>& AudioClip::stereo() const {
    while (!prepared()) (void)prepare(frames_);
    return stereo_;
}

// Writes output frames `from` up to but not including `to`, so frames already published are never
// touched while the mixer reads them.
void AudioClip::convert(std::size_t from, std::size_t to) const {
    const PcmData& pcm = pcm_;
    const std::size_t inFrames = pcm.frames();
    if (inFrames == 0) return;
    if (pcm.rate == deviceRate_) {
        // Stored at the device's rate (as the game's own sounds are): nothing to interpolate.
        const std::int16_t* in = pcm.samples.data();
        float* out = stereo_.data();
        constexpr float kScale = 1.0f / 32768.0f;
        if (pcm.channels == 1) {
            for (std::size_t i = from; i < to; ++i) out[2 * i] = out[2 * i + 1] = static_cast<float>(in[i]) * kScale;
        } else {
            const auto stride = static_cast<std::size_t>(pcm.channels);
            for (std::size_t i = from; i < to; ++i) {
                out[2 * i] = static_cast<float>(in[i * stride]) * kScale;
                out[2 * i + 1] = static_cast<float>(in[i * stride + 1]) * kScale;
            }
        }
        return;
    }
    // A mono clip gives its one channel to both sides.
    auto sample = [&](std::size_t frame, int channel) {
        const int c = pcm.channels == 1 ? 0 : channel;
        return static_cast<float>(pcm.samples[frame * static_cast<std::size_t>(pcm.channels) + static_cast<std::size_t>(c)]) /
               32768.0f;
    };
    // Linear interpolation: enough for short effects, and it keeps the cost of a load negligible.
    const double step = static_cast<double>(pcm.rate) / deviceRate_;
    for (std::size_t i = from; i < to; ++i) {
        // Computed from i and not summed up, so the result does not depend on how the clip was cut
        // into pieces. At step 0.5, frame 3 falls at 1.5: halfway between input frames 1 and 2.
        const double pos = static_cast<double>(i) * step;
        const auto a = std::min(static_cast<std::size_t>(pos), inFrames - 1);
        // On the last input frame b equals a, so the difference is zero and the sample is held,
        // whatever t is.
        const std::size_t b = std::min(a + 1, inFrames - 1);
        const auto t = static_cast<float>(pos - static_cast<double>(a));
        for (int ch = 0; ch < 2; ++ch)
            stereo_[2 * i + static_cast<std::size_t>(ch)] = sample(a, ch) + (sample(b, ch) - sample(a, ch)) * t;
    }
}

namespace {

// The recipes of one .synth file, read once per version of the file.
struct RecipeFile {
    std::filesystem::file_time_type written;
    std::uintmax_t size = 0;
    std::vector<SynthRecipe> recipes;
};

// The result points into the static cache and holds only until that .synth file is read again, so
// use it at once.
const SynthRecipe* findRecipe(const std::filesystem::path& wav) {
    namespace fs = std::filesystem;
    static std::mutex mutex;
    static std::map<std::string, RecipeFile> files;
    std::lock_guard lock(mutex);
    std::error_code ec;
    const fs::path dir = wav.parent_path().empty() ? fs::path(".") : wav.parent_path();
    std::vector<fs::path> synths;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".synth") synths.push_back(it->path());
    std::sort(synths.begin(), synths.end());  // the same recipe wins on every file system
    const std::string stem = wav.stem().string();
    for (const fs::path& p : synths) {
        const auto written = fs::last_write_time(p, ec);
        const auto size = fs::file_size(p, ec);
        RecipeFile& f = files[p.string()];
        // An empty list also stands for a file not read yet, so a file without recipes is read at
        // every lookup.
        if (f.recipes.empty() || f.written != written || f.size != size) {
            f.recipes = readSynthRecipes(p.string());  // a bad file is an error naming it
            f.written = written;
            f.size = size;
        }
        for (const SynthRecipe& r : f.recipes)
            if (r.name == stem) return &r;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::load(const std::string& file, const std::string& name, int deviceRate) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && std::filesystem::path(file).extension() == ".wav")
        if (const SynthRecipe* recipe = findRecipe(file)) return fromRecipe(*recipe, name, deviceRate);
    const WavInfo info = checkWav(file);
    return std::shared_ptr<const AudioClip>(new AudioClip(name, file, info, deviceRate));
}

}  // namespace engine
