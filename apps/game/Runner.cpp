/*
 * Runs the game from its options: it tests the output paths, picks a windowed, offscreen or
 * headless platform with a matching sound output, boots the engine and hands the platform a set of
 * callbacks. From then on the platform drives, and the callbacks share the locals of `play` by
 * reference. Events only set flags or queue input, and the next frame stamps what was queued,
 * steps the engine and takes the screenshots that are due. Sound output is set before `boot`;
 * recording and frame capture are finished in cleanup.
 */
#include "apps/game/Runner.h"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stb_image_write.h>

#include "engine/audio/AudioSubsystem.h"
#include "engine/audio/WavSink.h"
#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/gpu/Device.h"
#include "engine/input/Input.h"
#include "engine/platform/PointerRouter.h"
#include "engine/platform/Recording.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/ApplicationPause.h"
#include "engine/runtime/Engine.h"

namespace game::app {
namespace {

using engine::Error;
using engine::PixelSize;

// Fails before the first frame when a picture could not be written at the end.
void checkWritable(const std::string& file, const char* what) {
    // The probe has its own name, so a file already at the target path keeps its contents.
    const std::string probe = file + ".partial";
    {
        // The inner block closes the stream before the removal, which some systems refuse while a
        // file is open.
        std::ofstream out(probe, std::ios::binary);
        if (!out) throw Error(file, "", std::string("cannot write the ") + what + " here");
    }
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
}

// Writes beside the target and renames, so a failed encode leaves an earlier picture untouched.
// Rows are tightly packed RGBA, w * 4 bytes each, and an empty pixel buffer counts as a failure.
void writePng(const std::string& file, int w, int h, const std::vector<std::uint8_t>& rgba) {
    const std::string partial = file + ".partial";
    const bool ok = !rgba.empty() &&
                    stbi_write_png(partial.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
    std::error_code ec;
    if (ok) std::filesystem::rename(partial, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(partial, ec);
        throw Error(file, "", "cannot write the screenshot");
    }
}

// A steady clock keeps durations right when the system time is changed; only differences between
// two readings mean anything.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

// A headless run with screenshots still needs a GPU, so it counts as drawing and `play` sends it
// offscreen.
bool draws(const PlayOptions& o) { return !o.headless || !o.screenshots.empty(); }

int play(const PlayOptions& o, const std::function<engine::Engine&()>& boot, const std::function<void()>& finish) {
    for (const auto& s : o.screenshots) checkWritable(s.file, "screenshot");
    if (!o.audioOut.empty()) checkWritable(o.audioOut, "sound");
    if (!o.record.empty()) checkWritable(o.record, "recording");
    if (!o.renderCapture.empty()) checkWritable(o.renderCapture, "frame capture");

    // A reference to the shared settings, not a copy: `fitScreen` below writes the new screen size
    // through it.
    auto& app = engine::Application::settings();
    std::unique_ptr<engine::Platform> platform;
    bool measured = false;  // frames step by the time they took (a window someone plays in)
    if (draws(o)) {
        engine::SdlPlatformOptions po;
        po.window = o.window;
        po.fullscreen = o.fullscreen;
        po.offscreen = o.offscreen || o.headless;
        if (!po.offscreen && !engine::SdlPlatform::displayAvailable())
            engine::Log::info("window: no display; drawing offscreen");
        auto sdl = std::make_unique<engine::SdlPlatform>(po);
        // Asked of the platform, not of `po`, because a run without a display draws offscreen even
        // when that was not requested.
        measured = !sdl->offscreen();
        platform = std::move(sdl);
    } else {
        platform = std::make_unique<engine::HeadlessPlatform>(PixelSize{app.screenWidth, app.screenHeight});
    }
    engine::Platform* plat = platform.get();

    // A sound file takes precedence over the other outputs, in headless and windowed runs alike.
    if (!o.audioOut.empty()) {
        engine::AudioSubsystem::setOutput([file = o.audioOut](engine::Mixer& mixer, std::string&) {
            return std::unique_ptr<engine::AudioDevice>(std::make_unique<engine::WavSinkAudioDevice>(mixer, file));
        });
    } else if (!o.headless && measured) {
        engine::AudioSubsystem::setOutput([plat](engine::Mixer& mixer, std::string& why) { return plat->openAudio(mixer, why); });
    } else if (!o.headless) {
        // Offscreen there is nobody to listen: mix silently, as headless runs do, and say so once.
        engine::Log::info("audio: drawing offscreen; sound is mixed silently");
        engine::AudioSubsystem::setOutput([](engine::Mixer& mixer, std::string&) {
            return std::unique_ptr<engine::AudioDevice>(std::make_unique<engine::SilentAudioDevice>(mixer));
        });
    } else {
        engine::AudioSubsystem::setOutput({});
    }

    engine::Engine& eng = boot();
    // The timeline's entries are checked against the running engine, so its steps are read after boot.
    std::vector<double> steps;
    if (!o.input.empty()) steps = engine::InputRecording::steps(o.input);
    // The first match wins: a frame count, then seconds for unmeasured runs, then the timeline's
    // length, then a default. Two seconds at 1/60 give ceil(120 - 1e-9) = 120 frames; the small
    // subtraction stops a rounding error just above 120 from adding a frame.
    long long frames = -1;  // -1: until the window closes
    if (o.frames) frames = *o.frames;
    else if (o.seconds && !measured) frames = static_cast<long long>(std::ceil(*o.seconds / o.dt - 1e-9));
    else if (!steps.empty()) frames = static_cast<long long>(steps.size());
    else if (!measured) {
        frames = 600;  // ten seconds at the default step
        // A late screenshot lengthens the default run: one at 12 s needs 720 + 1 = 721 frames,
        // while one at 5 s needs 301 and leaves the 600.
        for (const auto& s : o.screenshots)
            frames = std::max(frames, static_cast<long long>(std::ceil(s.at / o.dt - 1e-9)) + 1);
    }

    // Either pointer may be null, so each use below tests it first.
    auto* render = eng.subsystem<engine::RenderSubsystem>();
    auto* input = eng.subsystem<engine::InputSubsystem>();
    engine::PointerRouter router;
    engine::InputRecording recording;
    std::vector<bool> shot(o.screenshots.size(), false);
    // Copied before `fitScreen` can change the setting, so repeated resizes all start from the
    // same height.
    const int referenceHeight = app.screenHeight;
    long long frame = 0;
    double lastFrameMs = 0;
    bool quit = false;

    // The game's screen follows the drawable's shape at the reference height, so the canvases
    // scale as their scaler says and the pointer maps with one uniform scale.
    auto fitScreen = [&](PixelSize drawable) {
        // Unmeasured runs keep the configured screen size, whatever the drawable's shape.
        if (!measured) return;
        if (auto screen = engine::PointerRouter::fitScreen(drawable, referenceHeight)) {
            app.screenWidth = screen->width;
            app.screenHeight = screen->height;
        }
    };
    // Queued pointer events and pauses reach the game at the start of the next frame; that
    // frame's time is what the recording stamps them with, known once its step is.
    std::vector<std::function<void(double)>> pendingRecord;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> times(nullptr, &std::fclose);
    if (!o.frameTimes.empty()) {
        times.reset(std::fopen(o.frameTimes.c_str(), "w"));
        if (!times) throw Error(o.frameTimes, "", "cannot write the frame times");
    }
    engine::PlatformApp a;
    std::ofstream capture;
    if (!o.renderCapture.empty()) {
        capture.open(o.renderCapture, std::ios::binary);
        if (!capture) throw Error(o.renderCapture, "", "cannot write the frame capture");
    }
    // The capture stream is attached before the renderer gets its device and target size.
    a.init = [&](engine::gpu::Device* device) {
        if (render && capture.is_open()) render->captureFrames(&capture);
        if (render) {
            render->setDevice(device);
            render->setTarget(plat->drawableSize());
        }
        fitScreen(plat->drawableSize());
    };
    a.event = [&](const engine::PlatformEvent& e) {
        using K = engine::PlatformEvent::Kind;
        switch (e.kind) {
            case K::Quit: quit = true; break;
            case K::Resize:
                if (render) render->setTarget(e.drawableSize);
                fitScreen(e.drawableSize);
                break;
            case K::FocusLost:
            case K::FocusGained: {
                const bool paused = e.kind == K::FocusLost;
                // Queued instead of raised here, so the game is not paused in the middle of event
                // handling. `paused` is captured by value because both lambdas run later.
                if (input) input->pushAction([paused] { engine::ApplicationPause::raise(paused); });
                if (!o.record.empty()) pendingRecord.push_back([&recording, paused](double t) { recording.pause(t, paused); });
                break;
            }
            case K::Key:
                if (e.key == engine::PlatformKey::F3 && render) render->toggleOverlay();
                if (e.key == engine::PlatformKey::Escape) quit = true;
                break;
            default:
                // An event the router has no pointer event for is dropped. The recording copies
                // the same routed event the game receives.
                if (auto p = router.route(e, {app.screenWidth, app.screenHeight})) {
                    if (input) input->push(*p);
                    if (!o.record.empty()) pendingRecord.push_back([&recording, ev = *p](double t) { recording.pointer(t, ev); });
                }
                break;
        }
    };
    a.frame = [&](const engine::PlatformFrame& f) {
        // `frame` counts finished steps, so a limit of 3 runs frames 0, 1 and 2 and stops on the
        // next call; a limit of 0 steps nothing.
        if (quit || (frames >= 0 && frame >= frames)) return false;
        // Measured frames: --seconds is game time, whatever the frames took.
        if (measured && o.seconds && !o.frames && eng.clock().unscaledTime + 1e-9 >= *o.seconds) return false;
        // A timeline step beats the measured time, and frames past the timeline's end fall back to
        // the other rules. With `maxStep` at 0.1, a stall of 0.25 s counts as 0.1 and an elapsed
        // time of 0 becomes 0.0001. `maxStep` must be at least 1e-4, as std::clamp requires
        // ordered bounds.
        double dt = o.dt;
        if (static_cast<std::size_t>(frame) < steps.size()) dt = steps[static_cast<std::size_t>(frame)];
        else if (measured) dt = std::clamp(f.elapsed, 1e-4, o.maxStep);
        if (render) {
            render->setTarget(f.drawableSize);
            // The text is set before the step, so the timings and counts are those of the previous
            // frame, while the step is the coming one's.
            if (render->overlayShown()) {
                char line[3][96];
                std::snprintf(line[0], sizeof line[0], "frame %.2f ms  step %.1f ms", lastFrameMs, dt * 1000);
                std::snprintf(line[1], sizeof line[1], "draw calls %d  instances %d", render->stats().drawCalls,
                              render->stats().instances);
                std::snprintf(line[2], sizeof line[2], "physics %.2f ms", render->stats().physicsSeconds * 1000);
                render->setOverlay({line[0], line[1], line[2]});
            }
        }
        // The time the clock should show after this step. The frame and the events queued before
        // it are recorded with this same value, in order of arrival.
        const double t = eng.clock().unscaledTime + dt;
        if (!o.record.empty()) {
            recording.frame(t, dt);
            for (auto& r : pendingRecord) r(t);
        }
        pendingRecord.clear();
        const double start = now();
        eng.step(dt);
        // Waiting for the GPU makes the written time include its work. It is done only when times
        // are being written, so otherwise the overlay's frame time leaves that wait out.
        if (times && plat->gpu()) plat->gpu()->finish();
        lastFrameMs = (now() - start) * 1000;
        if (times) std::fprintf(times.get(), "%.4f %d\n", lastFrameMs, render ? render->stats().drawCalls : 0);
        ++frame;
        // Checked after the step, so a picture shows the first frame that reaches its time. The
        // tolerance matters because sixty added steps of 1/60 can land just under 1.0. Several
        // screenshots may fall on one frame.
        for (std::size_t i = 0; i < o.screenshots.size(); ++i) {
            if (shot[i] || eng.clock().unscaledTime + 1e-9 < o.screenshots[i].at) continue;
            shot[i] = true;
            const PixelSize d = f.drawableSize;
            if (!plat->gpu() || d.empty()) throw Error(o.screenshots[i].file, "", "nothing is drawn to take a screenshot of");
            writePng(o.screenshots[i].file, d.width, d.height, plat->gpu()->readPixels(d.width, d.height));
            std::printf("screenshot: %s (%.2f s)\n", o.screenshots[i].file.c_str(), o.screenshots[i].at);
        }
        return true;
    };
    // Every preference write is on disk when it returns (see PrefStore): nothing is held back.
    a.flush = [] {};
    // The recording is written before `finish`, so it is kept even if `finish` throws. The
    // renderer lets go of the capture stream and the device only after `finish`, and before the
    // stream is closed.
    a.cleanup = [&] {
        for (std::size_t i = 0; i < o.screenshots.size(); ++i)
            if (!shot[i]) engine::Log::warning("screenshot " + o.screenshots[i].file + ": the run ended before its time");
        if (!o.record.empty()) recording.write(o.record);
        finish();
        if (render) {
            render->captureFrames(nullptr);
            render->setDevice(nullptr);
        }
        if (capture.is_open()) {
            // Closing flushes the last buffered data, so the test after it also catches a write
            // that fails only now, such as on a full disk.
            capture.close();
            if (!capture) throw Error(o.renderCapture, "", "cannot write the frame capture");
        }
    };
    // The callbacks refer to locals of this function, so they must not be called once it has
    // returned.
    return plat->run(std::move(a));
}

}  // namespace game::app
