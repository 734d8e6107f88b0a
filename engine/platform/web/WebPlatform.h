#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

namespace engine {

// The browser backend: the page's canvas (#canvas) with a WebGL2 context, the page's animation
// frames as the loop, touch and mouse through emscripten's html5 callbacks, Web Audio fed by the
// mixer, and the page's visibility as focus. run() returns at once: the loop is the browser's, and
// everything the callbacks touch must live on the heap (see apps/game/PlayLoop.cpp).
class WebPlatform : public Platform {
public:
    // Throws engine::Error when the browser has no WebGL2; the page shows the message.
    WebPlatform();
    ~WebPlatform() override;
    std::string name() const override { return "web"; }
    int run(PlatformApp app) override;
    gpu::Device* gpu() override { return device_.get(); }
    std::unique_ptr<AudioDevice> openAudio(Mixer& mixer, std::string& why) override;
    std::unique_ptr<HapticBackend> openHaptics(std::string& why) override;
    PixelSize windowSize() const override { return window_; }
    PixelSize drawableSize() const override { return drawable_; }
    void requestQuit() override { quit_ = true; }

    // Internals the html5 callbacks reach.
    void push(const PlatformEvent& e) { pending_.push_back(e); }
    PlatformEvent base() const;
    void measure();  // the canvas's CSS size times devicePixelRatio
    void tick();
    // The page hides: stored values are written, then the saved folder.
    void flushNow();
    double cssToWindow() const { return ratio_; }

private:
    std::unique_ptr<gpu::Device> device_;
    PlatformApp app_;
    std::vector<PlatformEvent> pending_;
    PixelSize window_, drawable_;
    double ratio_ = 1;
    double last_ = 0;
    bool quit_ = false;
    bool ended_ = false;
    int context_ = 0;
};

// The backend's devices, each in a file of its own (WebAudio.cpp, WebHaptics.cpp): null with the
// reason in `why` when there is none.
std::unique_ptr<AudioDevice> openWebAudio(Mixer& mixer, std::string& why);
std::unique_ptr<HapticBackend> openWebVibration(std::string& why);

}  // namespace engine
