#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/PixelSize.h"
#include "engine/input/PlatformEvent.h"

namespace engine {

class AudioDevice;
class HapticBackend;
class Mixer;
namespace gpu {
class Device;
}

// One displayed frame as the platform measured it.
struct PlatformFrame {
    // Seconds since the previous frame was displayed: the vsync interval in steady play, more
    // after a stall. The frame callback caps it; the platform does not.
    double elapsed = 0;
    PixelSize windowSize;
    PixelSize drawableSize;
};

// What the application hands the platform: the same callbacks on every platform.
struct PlatformApp {
    // Before the first frame, with the GPU device ready (or null when the platform draws nothing).
    std::function<void(gpu::Device* device)> init;
    // Each event as it arrives, before the frame it belongs to.
    std::function<void(const PlatformEvent& event)> event;
    // Once per displayed frame: step the engine and draw. Returning false ends the loop.
    // Must not block, sleep or loop: on the browser it runs inside an animation-frame callback.
    std::function<bool(const PlatformFrame& frame)> frame;
    // Stored values must reach their file now: the platform may be killed at any moment after
    // (a closed window, a hidden browser tab, a phone's app switch). Called at every end of a run
    // too: a quit, a closed window, an ending signal, a lost display. False when something could
    // not be stored (it has said what); a run that ends so exits 1.
    std::function<bool()> flush;
    // After the last frame, before the GPU device goes: the application ends its engine here, so
    // that the renderer lets go of its GPU objects while the device is still there.
    std::function<void()> cleanup;
};

// A platform backend (engine/platform/<backend>/): owns the window, the GPU context, the audio
// output and the loop. The application never knows which one runs it.
//
//   run:  init(device) -> repeat { event(e) for each pending event -> frame(f) -> present } ->
//         flush() -> cleanup()
//
// The desktop backends end the loop on SIGTERM, SIGINT and SIGHUP as on a quit (flush, cleanup)
// and suggest 128 + the signal's number as the exit code, as a shell reports a process the signal
// ended; a second one ends the process at once. An exception from a callback leaves run() without
// flush or cleanup: the application ends its engine, then the platform goes.
class Platform {
public:
    virtual ~Platform() = default;
    // "headless", "sdl", "web".
    virtual std::string name() const = 0;

    // Runs the loop until frame() returns false or a Quit is handled. A platform whose loop is
    // the host's (the browser) returns at once and keeps calling back; others return when done.
    // Returns the process exit code the platform suggests: 0; 1 when flush() failed; 128 + n after
    // signal n. A lost display throws engine::Error after flush() and cleanup().
    virtual int run(PlatformApp app) = 0;

    // The GPU device drawing into the window; null for a platform that draws nothing. Valid from
    // init() until cleanup() returns.
    virtual gpu::Device* gpu() = 0;

    // The sound output for this platform, pulling from `mixer`. Null with the reason in `why` when
    // there is none; the caller then mixes into the silent device.
    virtual std::unique_ptr<AudioDevice> openAudio(Mixer& mixer, std::string& why) = 0;
    // Its vibration: a game controller's rumble, a phone's motor. Null with the reason in `why`
    // when there is none; the caller then only records what would have played.
    virtual std::unique_ptr<HapticBackend> openHaptics(std::string& why) = 0;

    virtual PixelSize windowSize() const = 0;
    virtual PixelSize drawableSize() const = 0;

    // Asks the loop to end after the current frame (the same as frame() returning false).
    virtual void requestQuit() = 0;
};

}  // namespace engine
