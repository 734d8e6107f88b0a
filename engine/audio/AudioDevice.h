#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"

namespace engine {

// Where the mixed sound goes. The real device pulls frames on its own thread; the silent one is
// pushed on by game time, so that a clip's playing state ends when it would have on a speaker.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string kind() const = 0;
    int rate() const { return AudioClip::kDeviceRate; }
    // Held while the main thread changes voices that the device may be mixing.
    virtual void lock() {}
    virtual void unlock() {}
    // `seconds` of playback have passed on the frame loop.
    virtual void advance(double /*seconds*/) {}
    // Whether it reads the clips' samples: for one that does not, no clip is ever prepared.
    virtual bool mixes() const { return true; }
};

class SilentAudioDevice : public AudioDevice {
public:
    explicit SilentAudioDevice(Mixer& mixer) : mixer_(mixer) {}
    std::string kind() const override { return "silent"; }
    void advance(double seconds) override;
    bool mixes() const override { return false; }

private:
    Mixer& mixer_;
    double owed_ = 0;  // frames not yet played, carried so that frame steps add up exactly
};

}  // namespace engine
