#include "apps/game/PlayLoop.h"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <thread>
#include <stb_image_write.h>

#include "engine/audio/AudioSubsystem.h"
#include "engine/audio/WavSink.h"
#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/gpu/Device.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/input/PointerRouter.h"
#include "engine/input/Recording.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#if defined(__EMSCRIPTEN__)
#include "engine/platform/web/WebPlatform.h"
#else
#include "engine/platform/sdl/SdlPlatform.h"
#endif
#include "engine/render/Renderer.h"
#include "apps/game/ContentWatch.h"
#include "engine/runtime/ApplicationPause.h"
#include "engine/runtime/ContentCheck.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppData.h"
#include "game/app/DataSaver.h"

namespace game::loop {
namespace {

using engine::Error;
using engine::PixelSize;

void writePng(const std::string& file, int w, int h, const std::vector<std::uint8_t>& rgba) {
    std::string bytes;
    auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (rgba.empty() || stbi_write_png_to_func(append, &bytes, w, h, 4, rgba.data(), w * 4) == 0)
        throw Error(file, "", "cannot write the screenshot: nothing was read back from the GPU");
    engine::OutputFile::write(file, "the screenshot", bytes);
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", s);
    return text;
}

// Characters of the overlay's text that fit across a phone-sized window.
constexpr std::size_t kOverlayColumns = 44;

// `text` in lines of at most kOverlayColumns, broken at spaces where there are any; the lines after
// the first start with `indent`.
std::vector<std::string> wrapped(const std::string& text, const std::string& indent) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t room = kOverlayColumns - (lines.empty() ? 0 : indent.size());
        std::size_t end = std::min(text.size(), at + room);
        if (end < text.size()) {
            const std::size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > at) end = space;
        }
        lines.push_back((lines.empty() ? "" : indent) + text.substr(at, end - at));
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    return lines;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

bool draws(const PlayOptions& o) { return !o.headless || !o.screenshots.empty(); }

int play(const PlayOptions& options, const std::function<std::unique_ptr<engine::Engine>()>& bootRun,
         const std::function<void(engine::Engine&)>& finishRun) {
    // Everything the callbacks touch lives on the heap, owned by the callbacks the platform keeps:
    // the browser's loop calls them after play() and main have returned (the platform and the
    // callbacks then hold each other for as long as the page lives).
    struct State {
        PlayOptions o;
        std::function<std::unique_ptr<engine::Engine>()> boot;
        std::function<void(engine::Engine&)> finish;
        // The run's one owner of what it ends, in this order on every way out: the engine (its
        // scenes and components, then its subsystems: the renderer's GPU objects with them), then
        // the GPU device and the window with the platform.
        std::unique_ptr<engine::Platform> platform;
        std::unique_ptr<engine::Engine> engine;
        engine::Engine* eng = nullptr;
        engine::RenderSubsystem* render = nullptr;
        engine::InputSubsystem* input = nullptr;
        engine::WavSinkAudioDevice* sound = nullptr;
        std::vector<double> steps;
        long long frames = -1;
        engine::PointerRouter router;
        engine::InputRecording recording;
        std::vector<bool> shot;
        int referenceHeight = 0;
        long long frame = 0;
        double lastFrameMs = 0;
        bool quit = false;
        bool measured = false;
        bool flushed = false;
        std::vector<std::function<void(double)>> pendingRecord;
        std::unique_ptr<engine::OutputFile> times;
        std::unique_ptr<engine::OutputFile> capture;
        std::unique_ptr<ContentWatch> watch;
        double nextLook = 0;     // wall clock of the watch's next look at the folder
        double clockStart = -1;  // wall clock of the first frame, for frames kept to the clock
        std::vector<std::string> problems;  // what the content check refused, shown over the game

        void attach(engine::Platform* plat) {
            render = eng->subsystem<engine::RenderSubsystem>();
            input = eng->subsystem<engine::InputSubsystem>();
            if (render && plat->gpu()) {
                if (capture) render->captureFrames(&capture->stream());
                render->setDevice(plat->gpu());
                render->setTarget(plat->drawableSize());
            }
        }
        // A change the content check refuses is shown and the run plays on; one it accepts ends the
        // engine and boots a new one on the new content, at the level being played.
        void rebuild(engine::Platform* plat, const std::vector<std::string>& changed) {
            const double started = now();
            const std::string what = changed.size() == 1 ? changed.front() : std::to_string(changed.size()) + " files";
            const engine::ContentCheck check = engine::ContentCheck::run(watch->folder());
            if (!check.errors.empty()) {
                const std::string head = what + " changed: " + std::to_string(check.errors.size()) +
                                         " problem(s); playing the last good content";
                problems = wrapped(head, "");
                for (const std::string& e : check.errors) {
                    engine::Log::error("watch: " + e);
                    // The first messages in full, as far as the screen holds them; all are in the log.
                    for (std::string& line : wrapped(e, "  "))
                        if (problems.size() < 14) problems.push_back(std::move(line));
                }
                engine::Log::warning("watch: " + head);
                if (render) render->showOverlay(true);
                return;
            }
            const UserData* user = AppData::User();
            const int level = user ? user->Level.Value() : 1;
            const bool held = user && user->Level.InMemoryOnly();
            DataSaver::flush();
            endEngine();
            if (held) AppData::StartAt(level);
            engine = boot();
            eng = engine.get();
            attach(plat);
            if (render && !problems.empty()) render->showOverlay(false);
            problems.clear();
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.0f ms", (now() - started) * 1000);
            engine::Log::info("watch: " + what + " changed; level " + std::to_string(level) + " rebuilt in " + ms);
        }

        void endEngine() {
            if (render) render->captureFrames(nullptr);
            render = nullptr;
            input = nullptr;
            sound = nullptr;
            eng = nullptr;
            engine.reset();
        }
        // An end that no callback reached (an error): what is stored goes out, then the order.
        void end() noexcept {
            try {
                if (!flushed) {
                    flushed = true;
                    DataSaver::flush();
                }
            } catch (const std::exception& e) {
                engine::Log::error(e.what());
            }
            try {
                endEngine();
            } catch (const std::exception& e) {
                engine::Log::error(e.what());
            }
            times.reset();
            capture.reset();
            platform.reset();
        }
        ~State() { end(); }
    };
    auto state = std::make_shared<State>();
    state->o = options;
    state->boot = bootRun;
    state->finish = finishRun;
    const PlayOptions& o = state->o;
    for (const auto& s : o.screenshots) engine::OutputFile::check(s.file, "the screenshot");
    if (!o.audioOut.empty()) engine::OutputFile::check(o.audioOut, "the sound");
    if (!o.record.empty()) engine::OutputFile::check(o.record, "the recording");
    if (!o.renderCapture.empty()) engine::OutputFile::check(o.renderCapture, "the frame capture");
    if (!o.frameTimes.empty()) engine::OutputFile::check(o.frameTimes, "the frame times");

    auto& app = engine::Application::settings();
    bool& measured = state->measured;  // frames step by the time they took (a window someone plays in)
    if (draws(o)) {
#if defined(__EMSCRIPTEN__)
        // The browser: the page's canvas, its animation frames, touch and Web Audio.
        state->platform = std::make_unique<engine::WebPlatform>();
        measured = true;
#else
        engine::SdlPlatformOptions po;
        po.window = o.window;
        po.fullscreen = o.fullscreen;
        po.offscreen = o.offscreen || o.headless;
        if (!po.offscreen && !engine::SdlPlatform::displayAvailable())
            engine::Log::info("window: no display; drawing offscreen");
        auto sdl = std::make_unique<engine::SdlPlatform>(po);
        measured = !sdl->offscreen();
        state->platform = std::move(sdl);
#endif
    } else {
        state->platform = std::make_unique<engine::HeadlessPlatform>(PixelSize{app.screenWidth, app.screenHeight});
    }
    engine::Platform* plat = state->platform.get();

    if (!o.audioOut.empty()) {
        engine::AudioSubsystem::setOutput([file = o.audioOut, s = state.get()](engine::Mixer& mixer, std::string&) {
            auto sink = std::make_unique<engine::WavSinkAudioDevice>(mixer, file);
            s->sound = sink.get();
            return std::unique_ptr<engine::AudioDevice>(std::move(sink));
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
    // Asked only where a vibration can be felt: a desktop window, the browser (see HapticsSubsystem).
    engine::HapticsSubsystem::setSource([plat](std::string& why) { return plat->openHaptics(why); });

    state->engine = state->boot();
    state->eng = state->engine.get();
    engine::Engine& eng = *state->eng;
    if (o.inputSteps) state->steps = *o.inputSteps;
    long long& frames = state->frames;  // -1: until the window closes
    if (o.frames) frames = *o.frames;
    else if (o.seconds && !measured) frames = static_cast<long long>(std::ceil(*o.seconds / o.dt - 1e-9));
    else if (!state->steps.empty()) frames = static_cast<long long>(state->steps.size());
    else if (!measured) {
        frames = 600;  // ten seconds at the default step
        for (const auto& s : o.screenshots)
            frames = std::max(frames, static_cast<long long>(std::ceil(s.at / o.dt - 1e-9)) + 1);
    }

    // A picture asked for after the run's last frame is refused now, where the end is known.
    if (!measured || (o.seconds && !o.frames)) {
        double end = 0;
        if (measured) end = *o.seconds;
        else
            for (long long i = 0; i < frames; ++i)
                end += static_cast<std::size_t>(i) < state->steps.size() ? state->steps[static_cast<std::size_t>(i)] : o.dt;
        for (const auto& s : o.screenshots)
            if (s.at > end + 1e-9)
                throw Error(s.file, "", "cannot write the screenshot: its time (" + seconds(s.at) +
                                            ") is after the end of the run (" + seconds(end) + ")");
    }

    state->render = eng.subsystem<engine::RenderSubsystem>();
    state->input = eng.subsystem<engine::InputSubsystem>();
    state->shot.assign(o.screenshots.size(), false);
    state->referenceHeight = app.screenHeight;

    // The game's screen follows the drawable's shape at the reference height, so the canvases
    // scale as their scaler says and the pointer maps with one uniform scale.
    auto fitScreen = [](State& s, PixelSize drawable) {
        if (!s.measured) return;
        if (auto screen = engine::PointerRouter::fitScreen(drawable, s.referenceHeight)) {
            auto& settings = engine::Application::settings();
            settings.screenWidth = screen->width;
            settings.screenHeight = screen->height;
        }
    };
    // Queued pointer events and pauses reach the game at the start of the next frame; that
    // frame's time is what the recording stamps them with, known once its step is.

    if (!o.frameTimes.empty()) state->times = std::make_unique<engine::OutputFile>(o.frameTimes, "the frame times");
    if (!o.watch.empty()) {
        state->watch = std::make_unique<ContentWatch>(o.watch);
        engine::Log::info("watch: watching " + o.watch + " for changes");
    }
    engine::PlatformApp a;
    if (!o.renderCapture.empty()) state->capture = std::make_unique<engine::OutputFile>(o.renderCapture, "the frame capture");
    a.init = [state, plat, fitScreen](engine::gpu::Device* device) {
        if (state->render && state->capture) state->render->captureFrames(&state->capture->stream());
        if (state->render) {
            state->render->setDevice(device);
            state->render->setTarget(plat->drawableSize());
        }
        fitScreen(*state, plat->drawableSize());
    };
    a.event = [state, fitScreen](const engine::PlatformEvent& e) {
        State& s = *state;
        auto& settings = engine::Application::settings();
        using K = engine::PlatformEvent::Kind;
        switch (e.kind) {
            case K::Quit: s.quit = true; break;
            case K::Resize:
                if (s.render) s.render->setTarget(e.drawableSize);
                fitScreen(s, e.drawableSize);
                break;
            case K::FocusLost:
            case K::FocusGained: {
                const bool paused = e.kind == K::FocusLost;
                if (s.input) s.input->pushAction([paused] { engine::ApplicationPause::raise(paused); });
                if (!s.o.record.empty())
                    s.pendingRecord.push_back([&recording = s.recording, paused](double t) { recording.pause(t, paused); });
                break;
            }
            case K::Key:
                if (e.key == engine::PlatformKey::F3 && s.render) s.render->toggleOverlay();
                if (e.key == engine::PlatformKey::Escape) s.quit = true;
                break;
            default:
                for (const auto& p : s.router.route(e, {settings.screenWidth, settings.screenHeight})) {
                    if (s.input) s.input->push(p);
                    if (!s.o.record.empty())
                        s.pendingRecord.push_back([&recording = s.recording, ev = p](double t) { recording.pointer(t, ev); });
                }
                break;
        }
    };
    a.frame = [state, plat](const engine::PlatformFrame& f) {
        State& s = *state;
        const PlayOptions& opts = s.o;
        if (s.quit || (s.frames >= 0 && s.frame >= s.frames)) return false;
        if (s.watch) {
            // Someone edits while it plays: frames keep to the clock, and the folder is looked at
            // ten times a second (the content check and the boot then fit in the half second).
            const double wall = now();
            if (s.clockStart < 0) s.clockStart = wall;
            if (!s.measured) {
                const double due = s.clockStart + static_cast<double>(s.frame) * opts.dt;
                if (due > wall) std::this_thread::sleep_for(std::chrono::duration<double>(due - wall));
            }
            if (wall >= s.nextLook) {
                s.nextLook = wall + 0.1;
                if (auto changed = s.watch->look()) s.rebuild(plat, *changed);
            }
        }
        engine::Engine& running = *s.eng;
        // Measured frames: --seconds is game time, whatever the frames took.
        if (s.measured && opts.seconds && !opts.frames && running.clock().unscaledTime + 1e-9 >= *opts.seconds) return false;
        double dt = opts.dt;
        if (static_cast<std::size_t>(s.frame) < s.steps.size()) dt = s.steps[static_cast<std::size_t>(s.frame)];
        else if (s.measured) dt = std::clamp(f.elapsed, 1e-4, opts.maxStep);
        if (s.render) {
            s.render->setTarget(f.drawableSize);
            if (!s.problems.empty()) {
                s.render->setOverlay(s.problems);
            } else if (s.render->overlayShown()) {
                char line[3][96];
                std::snprintf(line[0], sizeof line[0], "frame %.2f ms  step %.1f ms", s.lastFrameMs, dt * 1000);
                std::snprintf(line[1], sizeof line[1], "draw calls %d  instances %d", s.render->stats().drawCalls,
                              s.render->stats().instances);
                std::snprintf(line[2], sizeof line[2], "physics %.2f ms", s.render->stats().physicsSeconds * 1000);
                s.render->setOverlay({line[0], line[1], line[2]});
            }
        }
        const double t = running.clock().unscaledTime + dt;
        if (!opts.record.empty()) {
            s.recording.frame(t, dt);
            for (auto& r : s.pendingRecord) r(t);
        }
        s.pendingRecord.clear();
        const double start = now();
        running.step(dt);
        if (s.times && plat->gpu()) plat->gpu()->finish();
        s.lastFrameMs = (now() - start) * 1000;
        if (s.times) {
            char line[64];
            const int n = std::snprintf(line, sizeof line, "%.4f %d\n", s.lastFrameMs, s.render ? s.render->stats().drawCalls : 0);
            s.times->stream().write(line, n);
        }
        ++s.frame;
        for (std::size_t i = 0; i < opts.screenshots.size(); ++i) {
            if (s.shot[i] || running.clock().unscaledTime + 1e-9 < opts.screenshots[i].at) continue;
            s.shot[i] = true;
            const PixelSize d = f.drawableSize;
            if (!plat->gpu() || d.empty()) throw Error(opts.screenshots[i].file, "", "nothing is drawn to take a screenshot of");
            writePng(opts.screenshots[i].file, d.width, d.height, plat->gpu()->readPixels(d.width, d.height));
            std::printf("screenshot: %s (%.2f s)\n", opts.screenshots[i].file.c_str(), opts.screenshots[i].at);
        }
        return true;
    };
    // What the store refused during the run is held in memory (DataSaver): the end writes it.
    a.flush = [state] {
        state->flushed = true;
        return DataSaver::flush();
    };
    // The outputs, then the engine, while the platform and its device are still there.
    a.cleanup = [state] {
        State& s = *state;
        if (s.eng) s.finish(*s.eng);
        for (std::size_t i = 0; i < s.o.screenshots.size(); ++i)
            if (!s.shot[i])
                throw Error(s.o.screenshots[i].file, "", "cannot write the screenshot: the run ended at " +
                                                             seconds(s.eng ? s.eng->clock().unscaledTime : 0) +
                                                             ", before its time (" + seconds(s.o.screenshots[i].at) + ")");
        if (!s.o.record.empty()) s.recording.write(s.o.record);
        if (s.sound) s.sound->close();
        if (s.render) s.render->captureFrames(nullptr);
        if (s.capture) s.capture->commit();
        if (s.times) s.times->commit();
        s.endEngine();
    };
    int rc = 0;
    try {
        rc = plat->run(std::move(a));
    } catch (...) {
        state->end();
        throw;
    }
    return rc;
}

}  // namespace game::loop
