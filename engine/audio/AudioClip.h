#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/Wav.h"

namespace engine {

// Sound data ready for the mixer: stereo float frames at the device rate. A file is read and
// checked at load, but its samples are read again and turned into the mixer's form when the clip
// first plays: most clips of a run never play, and the float frames take four times the file's
// memory. A file that has gone bad in between plays silence, with an error naming it.
class AudioClip {
public:
    // Every device this engine opens runs at this rate; SDL converts if the hardware differs.
    static constexpr int kDeviceRate = 48000;
    // The longest clip a file may make (ten minutes), so that no header can make a load allocate gigabytes.
    static constexpr std::size_t kMaxSeconds = 600;

    // `name` is what the dump and tools show (the path under the content folder). A clip too long
    // throws Error here, not when it plays.
    AudioClip(std::string name, PcmData pcm, int deviceRate = kDeviceRate);
    // Checks a WAV file; a bad one throws engine::Error naming `file`.
    static std::shared_ptr<const AudioClip> load(const std::string& file, const std::string& name,
                                                 int deviceRate = kDeviceRate);

    const std::string& name() const { return name_; }
    int sourceRate() const { return sourceRate_; }
    int sourceChannels() const { return sourceChannels_; }
    std::size_t frames() const { return frames_; }
    double length() const { return static_cast<double>(frames()) / deviceRate_; }  // seconds
    // L R L R ..., -1 to 1; made on the first call, from any thread (a source calls it as it
    // starts to play, so the audio thread finds it made).
    const std::vector<float>& stereo() const;

private:
    AudioClip(std::string name, std::string file, const WavInfo& info, int deviceRate);
    void setLength(std::size_t inFrames, int rate);
    void convert() const;
    std::string name_;
    std::string file_;  // read when first played; empty for a clip made from samples
    int sourceRate_, sourceChannels_, deviceRate_;
    std::size_t frames_ = 0;
    mutable std::once_flag converted_;
    mutable PcmData pcm_;  // until converted
    mutable std::vector<float> stereo_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
