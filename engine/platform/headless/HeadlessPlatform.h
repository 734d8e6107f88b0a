#pragma once
#include "engine/audio/AudioDevice.h"
#include "engine/haptics/Haptics.h"
#include "engine/platform/Platform.h"

namespace engine {

// No window, no sound card, no GPU: frames follow each other as fast as they run, each of the
// step the application asks for. Tests and `--headless` runs use it.
class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(PixelSize screen = {1080, 1920}) : screen_(screen) {}
    std::string name() const override { return "headless"; }
    int run(PlatformApp app) override;
    gpu::Device* gpu() override { return nullptr; }
    std::unique_ptr<AudioDevice> openAudio(Mixer&, std::string& why) override {
        why = "headless";
        return nullptr;
    }
    std::unique_ptr<HapticBackend> openHaptics(std::string& why) override {
        why = "headless";
        return nullptr;
    }
    PixelSize windowSize() const override { return screen_; }
    PixelSize drawableSize() const override { return screen_; }
    void requestQuit() override { quit_ = true; }

private:
    PixelSize screen_;
    bool quit_ = false;
};

}  // namespace engine
