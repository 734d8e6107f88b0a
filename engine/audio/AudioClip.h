#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Wav.h"

namespace engine {

// Sound data ready for the mixer: stereo float frames at the device rate, made once at load.
class AudioClip {
public:
    // Every device this engine opens runs at this rate; SDL converts if the hardware differs.
    static constexpr int kDeviceRate = 48000;
    // The longest clip a file may make (ten minutes), so that no header can make a load allocate gigabytes.
    static constexpr std::size_t kMaxSeconds = 600;

    // `name` is what the dump and tools show (the path under the content folder).
    AudioClip(std::string name, const PcmData& pcm, int deviceRate = kDeviceRate);
    // Reads a WAV file; a bad one throws engine::Error naming `file`.
    static std::shared_ptr<const AudioClip> load(const std::string& file, const std::string& name,
                                                 int deviceRate = kDeviceRate);

    const std::string& name() const { return name_; }
    int sourceRate() const { return sourceRate_; }
    int sourceChannels() const { return sourceChannels_; }
    std::size_t frames() const { return stereo_.size() / 2; }
    double length() const { return static_cast<double>(frames()) / deviceRate_; }  // seconds
    const std::vector<float>& stereo() const { return stereo_; }  // L R L R ..., -1 to 1

private:
    std::string name_;
    int sourceRate_, sourceChannels_, deviceRate_;
    std::vector<float> stereo_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
