#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/Platform.h"

namespace engine {

struct SdlPlatformOptions {
    std::string title = "Satchel";
    PixelSize window{540, 960};  // portrait; window pixels, the drawable may be larger (HiDPI)
    bool fullscreen = false;
    // Draw without a display through SDL's offscreen driver (EGL on Mesa's software rasterizer).
    // Chosen by itself when there is no display.
    bool offscreen = false;
    bool vsync = true;
};

// The desktop backend: an SDL2 window with a GL context (GLES 3.0 first, then desktop 3.3 core),
// SDL's audio device, and SDL's mouse, touch, window and key events. Construction opens the
// window; failures throw engine::Error saying what was tried.
class SdlPlatform : public Platform {
public:
    explicit SdlPlatform(SdlPlatformOptions options);
    ~SdlPlatform() override;
    std::string name() const override { return offscreen_ ? "sdl-offscreen" : "sdl"; }
    int run(PlatformApp app) override;
    gpu::Device* gpu() override { return device_.get(); }
    std::unique_ptr<AudioDevice> openAudio(Mixer& mixer, std::string& why) override;
    std::unique_ptr<HapticBackend> openHaptics(std::string& why) override;
    PixelSize windowSize() const override;
    PixelSize drawableSize() const override;
    void requestQuit() override { quit_ = true; }

    bool offscreen() const { return offscreen_; }
    // The video driver SDL runs on ("x11", "wayland", "offscreen").
    std::string videoDriver() const;

    // Whether a display is reachable without trying it (DISPLAY or WAYLAND_DISPLAY set).
    static bool displayAvailable();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<gpu::Device> device_;
    bool offscreen_ = false;
    bool quit_ = false;
    bool minimized_ = false;
};

// The backend's devices, each in a file of its own (SdlAudioDevice.cpp, SdlRumble.cpp): null with
// the reason in `why` when there is none.
std::unique_ptr<AudioDevice> openSdlAudio(Mixer& mixer, std::string& why);
std::unique_ptr<HapticBackend> openSdlRumble(std::string& why);

}  // namespace engine
