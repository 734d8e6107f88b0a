#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

// Mixes as game time passes, like the silent device, and keeps what it mixed: at close (or when
// destroyed) the whole run is written as a 16-bit stereo WAV file. Game time drives it, so a
// headless run gives the same file every time and a shot's sound sits at the shot's frame.
class WavSinkAudioDevice : public AudioDevice {
public:
    WavSinkAudioDevice(Mixer& mixer, std::string file) : mixer_(mixer), file_(std::move(file)) {}
    ~WavSinkAudioDevice() override;
    std::string kind() const override { return "wav"; }
    void advance(double seconds) override;
    // Writes the file (engine/core/OutputFile.h); throws engine::Error naming it.
    void close();
    std::size_t framesMixed() const { return samples_.size() / 2; }

private:
    Mixer& mixer_;
    std::string file_;
    double owed_ = 0;
    std::vector<float> scratch_;
    std::vector<std::int16_t> samples_;
    bool closed_ = false;
};

}  // namespace engine
