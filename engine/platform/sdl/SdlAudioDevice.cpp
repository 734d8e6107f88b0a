/*
 * Plays the mixer's output through SDL. openSdlAudio() opens a device whose callback, run on SDL's
 * audio thread, has the mixer fill each buffer; lock() and unlock() hold that callback off while
 * other threads change what it reads. The object owns the device and one count of SDL's audio
 * subsystem.
 */
#include <SDL.h>

#include "engine/audio/AudioDevice.h"
#include "engine/platform/sdl/SdlPlatform.h"

namespace engine {

namespace {

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice(Mixer& mixer, SDL_AudioDeviceID id) : mixer_(mixer), id_(id) {}
    ~SdlAudioDevice() override {
        // Id 0 means the open failed: there is no device to close, but the subsystem count is
        // still given back.
        if (id_ != 0) SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::string kind() const override { return "sdl"; }
    void lock() override { SDL_LockAudioDevice(id_); }
    void unlock() override { SDL_UnlockAudioDevice(id_); }
    void start() { SDL_PauseAudioDevice(id_, 0); }

    static void callback(void* self, Uint8* stream, int len) {
        auto* d = static_cast<SdlAudioDevice*>(self);
        // len is in bytes and a stereo frame is two floats: 8192 bytes / 8 = 1024 frames.
        d->mixer_.mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / (2 * sizeof(float)));
    }
    void setId(SDL_AudioDeviceID id) { id_ = id; }

private:
    Mixer& mixer_;
    SDL_AudioDeviceID id_;
};

}  // namespace

std::unique_ptr<AudioDevice> openSdlAudio(Mixer& mixer, std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    // Made before the device opens because SDL needs its address as userdata; setId() follows once
    // the id is known.
    auto device = std::make_unique<SdlAudioDevice>(mixer, 0);
    SDL_AudioSpec want{};
    want.freq = AudioClip::kDeviceRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = device.get();
    // No allowed changes: SDL converts to whatever the hardware wants, so the mixer's rate holds.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        why = SDL_GetError();
        return nullptr;  // the device's destructor gives the audio subsystem back
    }
    device->setId(id);
    device->start();
    return device;
}

}  // namespace engine
