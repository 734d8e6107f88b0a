#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"

namespace engine {

// Sound data ready for the mixer: stereo float frames at the device rate. A file is read and
// checked at load, but its samples are read again and turned into the mixer's form later, a piece
// at a time (`prepare`): most clips of a run never play, the float frames take four times the
// file's memory, and the work of a whole clip in one frame would be a hitch. A clip may also be a
// recipe of the project's synthesizer, made the same way. A file that has gone bad in between
// plays silence, with an error naming it.
class AudioClip {
public:
    // Every device this engine opens runs at this rate; SDL converts if the hardware differs.
    static constexpr int kDeviceRate = 48000;
    // The longest clip a file may make (ten minutes), so that no header can make a load allocate gigabytes.
    static constexpr std::size_t kMaxSeconds = 600;

    // `name` is what the dump and tools show (the path under the content folder). A clip too long
    // throws Error here, not when it plays. Samples in memory are converted here: that is cheap.
    AudioClip(std::string name, PcmData pcm, int deviceRate = kDeviceRate);
    // Checks a WAV file; a bad one throws engine::Error naming `file`. A file that does not exist is
    // looked for as a recipe of that name (the file's stem) in the .synth files of its folder, so the
    // synthesizer's sounds ship as their recipes while a designer's own WAV beside them wins.
    static std::shared_ptr<const AudioClip> load(const std::string& file, const std::string& name,
                                                 int deviceRate = kDeviceRate);
    static std::shared_ptr<const AudioClip> fromRecipe(const SynthRecipe& recipe, const std::string& name,
                                                       int deviceRate = kDeviceRate);

    const std::string& name() const { return name_; }
    int sourceRate() const { return sourceRate_; }
    int sourceChannels() const { return sourceChannels_; }
    std::size_t frames() const { return frames_; }
    double length() const { return static_cast<double>(frames()) / deviceRate_; }  // seconds

    // Makes up to `budget` more frames (at least one piece when any is left); returns how many it
    // made. Called on the frame loop; the mixer may read the frames made so far meanwhile.
    std::size_t prepare(std::size_t budget) const;
    bool prepared() const { return readyFrames() == frames_; }
    // The frames made so far, from any thread: `samples()` holds at least that many.
    std::size_t readyFrames() const { return ready_.load(std::memory_order_acquire); }
    const float* samples() const { return stereo_.data(); }
    // L R L R ..., -1 to 1; whatever is left is made on this call.
    const std::vector<float>& stereo() const;

private:
    AudioClip(std::string name, std::string file, const WavInfo& info, int deviceRate);
    void setLength(std::size_t inFrames, int rate);
    void convert(std::size_t from, std::size_t to) const;
    void fail(const std::string& why) const;
    std::string name_;
    std::string file_;  // read when first prepared; empty for a clip made from samples or a recipe
    int sourceRate_, sourceChannels_, deviceRate_;
    std::size_t frames_ = 0;
    mutable std::mutex preparing_;
    mutable bool started_ = false;
    mutable PcmData pcm_;  // until converted
    mutable std::unique_ptr<SynthRenderer> synth_;
    mutable std::size_t synthesized_ = 0;  // frames of pcm_ the recipe has made
    mutable std::vector<float> stereo_;    // sized once, before the first frame is ready
    mutable std::atomic<std::size_t> ready_{0};
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
