/*
 * Opens an SDL window with a GL context, visible or offscreen, and runs the application's loop on
 * it. The constructor tries each entry of kAttempts until one gives both a window and a context,
 * then makes the GPU device on that context. run() turns SDL events into PlatformEvents, asks the
 * application for a frame, and shows it, until a quit, an end signal or the application itself
 * stops it; stored values are then flushed before cleanup. On X11 a handler for a lost connection
 * shares g_running with run(), so that values are still written when the display goes.
 */
#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/AudioDevice.h"
#include "engine/haptics/Haptics.h"
#include "engine/core/Error.h"
#include "engine/core/ForeignAllocations.h"
#include "engine/core/Log.h"
#include "engine/gpu/Device.h"
#include "engine/gpu/GlApi.h"
#include "engine/platform/EndSignals.h"

namespace engine {

struct SdlPlatform::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    void* xBefore = nullptr;  // Xlib's handler of a lost connection before ours
};

bool SdlPlatform::displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

namespace {

// Xlib's handler of a lost connection, reached through the libX11 SDL loaded (the engine does not
// link it). Xlib calls exit() once the handler returns, which would run the destructors of statics
// under a run still in progress; the handler ends the process itself instead.
using XIoHandler = int (*)(void* display);
using SetXIoHandler = XIoHandler (*)(XIoHandler);
const PlatformApp* g_running = nullptr;  // the run in progress, whose stored values still go out

SetXIoHandler xSetIoHandler() {
    // RTLD_NOLOAD gives a handle only if libX11 is already in the process, so this never loads it.
    // Without it the result is null and callers leave the handler alone.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    return x11 ? std::bit_cast<SetXIoHandler>(dlsym(x11, "XSetIOErrorHandler")) : nullptr;
}

int onDisplayLost(void*) {
    // Nothing can reach the window, the GL context or SDL any more: stored values are written, one
    // line says why the run ends, and no destructor touches what the display took with it.
    std::fputs("error: the display was lost (the X server closed the connection); the run ends\n", stderr);
    if (g_running && g_running->flush) {
        const PlatformApp* app = g_running;
        // Cleared before the flush, so a second call of this handler during it does not start
        // another one.
        g_running = nullptr;
        app->flush();
    }
    // _exit() skips stdio's own flushing, so buffered output is pushed out here.
    std::fflush(nullptr);
    ::_exit(1);
}

struct Attempt {
    const char* label;
    int profile, major, minor;
    gpu::GlDialect dialect;
};
// In order of preference: the first entry that yields a context also decides the dialect given to
// the GPU device.
constexpr Attempt kAttempts[] = {
    {"OpenGL ES 3.0", SDL_GL_CONTEXT_PROFILE_ES, 3, 0, gpu::GlDialect::Es300},
    {"OpenGL 3.3 core", SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, gpu::GlDialect::Core330},
};
}  // namespace

SdlPlatform::SdlPlatform(SdlPlatformOptions o) : impl_(std::make_unique<Impl>()) {
    // The video driver, EGL and the GL driver start here; what they keep is theirs until exit.
    const ForeignAllocations drivers;
    offscreen_ = o.offscreen || !displayAvailable();
    // SDL picks its video driver while the subsystem starts, so this hint has to come before
    // SDL_InitSubSystem.
    if (offscreen_) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Touches arrive as touches; the mouse events SDL makes from them are marked and dropped.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The run's own handlers end it (EndSignals): SDL's would make a quit of SIGINT and SIGTERM only.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // Copied at once, because a later SDL call may overwrite the text SDL_GetError() points
        // to.
        const std::string why = SDL_GetError();
        throw Error(offscreen_ ? std::string(displayAvailable() ? "" : "no display, and ") +
                                     "SDL's offscreen video driver cannot start (" + why +
                                     "): install Mesa's EGL (libegl-mesa0) or run with a display"
                               : "cannot open the display (" + why + ")");
    }
    if (o.window.empty()) o.window = {540, 960};
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen && !offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (offscreen_) flags |= SDL_WINDOW_HIDDEN;
    std::string tried;
    for (const Attempt& a : kAttempts) {
        // SDL chooses a window's pixel format from the GL attributes when it creates the window.
        // They are therefore set first, and each attempt gets a new window; the reset keeps one
        // attempt's values from leaking into the next.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        impl_->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         o.window.width, o.window.height, flags);
        if (!impl_->window) {
            // Reasons pile up separated by "; ", so the final error names every attempt and why it
            // failed.
            tried += std::string(tried.empty() ? "" : "; ") + a.label + ": window: " + SDL_GetError();
            continue;
        }
        impl_->context = SDL_GL_CreateContext(impl_->window);
        if (impl_->context) {
            SDL_GL_MakeCurrent(impl_->window, impl_->context);
            // A refused swap interval is not fatal. It is reported only when vsync was asked for
            // and there is a visible window to show it on.
            if (SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) != 0 && o.vsync && !offscreen_)
                Log::warning(std::string("window: no vsync (") + SDL_GetError() + ")");
            device_ = gpu::makeGlDevice(a.dialect);
            // Only the x11 driver has an Xlib connection to lose. Setting the handler returns the
            // previous one, kept for the destructor to put back.
            if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
                if (auto set = xSetIoHandler()) impl_->xBefore = std::bit_cast<void*>(set(onDisplayLost));
            return;
        }
        tried += std::string(tried.empty() ? "" : "; ") + a.label + ": " + SDL_GetError();
        // A window without a context is no use to the next attempt, whose attributes differ.
        SDL_DestroyWindow(impl_->window);
        impl_->window = nullptr;
    }
    // A constructor that throws does not get its destructor run, so the subsystems are given back
    // here.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw Error("cannot make a GL context on the " + std::string(offscreen_ ? "offscreen" : "window") +
                " video driver; tried " + tried);
}

SdlPlatform::~SdlPlatform() {
    const ForeignAllocations drivers;
    // Teardown runs in reverse of construction: the device was made on the GL context, so it goes
    // while that context still exists, then the context, the window and SDL's video.
    device_.reset();
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->xBefore)
        if (auto set = xSetIoHandler()) set(std::bit_cast<XIoHandler>(impl_->xBefore));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::string SdlPlatform::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

PixelSize SdlPlatform::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return {w, h};
}

PixelSize SdlPlatform::drawableSize() const {
    // An empty size tells the application there is nothing to draw on, and makes run() sleep
    // instead of swapping buffers.
    if (minimized_) return {0, 0};
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {w, h};
}

std::unique_ptr<AudioDevice> SdlPlatform::openAudio(Mixer& mixer, std::string& why) { return openSdlAudio(mixer, why); }

std::unique_ptr<HapticBackend> SdlPlatform::openHaptics(std::string& why) { return openSdlRumble(why); }

int SdlPlatform::run(PlatformApp app) {
    const EndSignals signals;
    // Clears g_running however run() is left, including by an exception from the application;
    // otherwise the display handler could follow a pointer to an app that is gone.
    struct Running {
        explicit Running(const PlatformApp& a) { g_running = &a; }
        ~Running() { g_running = nullptr; }
    } running(app);
    if (app.init) app.init(device_.get());
    // Counter ticks per second: at 1,000,000,000, a difference of 16,000,000 ticks is 0.016
    // seconds.
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    // Sizes are read at the moment of sending, so any state they depend on, such as minimized_,
    // must be changed before the call.
    auto emit = [&](PlatformEvent e) {
        e.windowSize = windowSize();
        e.drawableSize = drawableSize();
        if (app.event) app.event(e);
    };
    while (!quit_ && !EndSignals::received()) {
        SDL_Event ev;
        // The whole queue is drained before each frame, so a frame sees all input that arrived
        // before it. A quit does not cut this short: events queued behind it are still delivered.
        while (SDL_PollEvent(&ev)) {
            PlatformEvent e;
            const PixelSize win = windowSize();
            switch (ev.type) {
                case SDL_QUIT:
                    e.kind = PlatformEvent::Kind::Quit;
                    emit(e);
                    quit_ = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    // Other buttons are ignored; this break leaves the switch, and polling goes
                    // on.
                    if (ev.button.button != SDL_BUTTON_LEFT) break;
                    e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::Kind::PointerDown
                                                            : PlatformEvent::Kind::PointerUp;
                    e.synthesized = ev.button.which == SDL_TOUCH_MOUSEID;
                    e.position = {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)};
                    emit(e);
                    break;
                case SDL_MOUSEMOTION:
                    e.kind = PlatformEvent::Kind::PointerMove;
                    e.synthesized = ev.motion.which == SDL_TOUCH_MOUSEID;
                    e.position = {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)};
                    emit(e);
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERUP:
                case SDL_FINGERMOTION:
                    e.kind = ev.type == SDL_FINGERDOWN ? PlatformEvent::Kind::PointerDown
                             : ev.type == SDL_FINGERUP ? PlatformEvent::Kind::PointerUp
                                                       : PlatformEvent::Kind::PointerMove;
                    // The low 30 bits of SDL's finger id plus 1, so a finger never gets id 0:
                    // finger 0 becomes 1, finger 5 becomes 6. Down, move and up of one finger map
                    // to the same id.
                    e.pointerId = 1 + static_cast<std::int64_t>(ev.tfinger.fingerId & 0x3FFFFFFF);
                    // Finger positions are fractions of the window.
                    e.position = {ev.tfinger.x * static_cast<float>(win.width), ev.tfinger.y * static_cast<float>(win.height)};
                    emit(e);
                    break;
                case SDL_KEYDOWN:
                    // Holding a key down reports it once; the system's auto-repeat is dropped.
                    if (ev.key.repeat) break;
                    e.kind = PlatformEvent::Kind::Key;
                    e.key = ev.key.keysym.sym == SDLK_F3       ? PlatformKey::F3
                            : ev.key.keysym.sym == SDLK_ESCAPE ? PlatformKey::Escape
                                                               : PlatformKey::Other;
                    emit(e);
                    break;
                case SDL_WINDOWEVENT:
                    // A window in the background no longer hears its pointers: a button or finger
                    // held now is released where the game never learns of it.
                    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        // Sent before the focus or resize event below, so held pointers are
                        // already released when the application hears of the change.
                        PlatformEvent cancel;
                        cancel.kind = PlatformEvent::Kind::PointerCancel;
                        cancel.pointerId = PlatformEvent::kEveryPointer;
                        emit(cancel);
                    }
                    switch (ev.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = PlatformEvent::Kind::FocusLost; emit(e); break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = PlatformEvent::Kind::FocusGained; emit(e); break;
                        case SDL_WINDOWEVENT_MINIMIZED:
                            // Set before emit(), so this Resize carries a drawable size of 0 by 0.
                            minimized_ = true;
                            e.kind = PlatformEvent::Kind::Resize;
                            emit(e);
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            minimized_ = false;
                            e.kind = PlatformEvent::Kind::Resize;
                            emit(e);
                            break;
                        default: break;
                    }
                    break;
                default: break;
            }
        }
        // Leaves before another frame is drawn, also when an event handler called requestQuit().
        if (quit_) break;
        const Uint64 now = SDL_GetPerformanceCounter();
        PlatformFrame f;
        // Time since the previous frame, or since just after init for the first one, so a slow
        // init does not count as elapsed time.
        f.elapsed = static_cast<double>(now - last) / frequency;
        last = now;
        f.windowSize = windowSize();
        f.drawableSize = drawableSize();
        // The application ends the run by returning false; that last frame is not shown.
        if (!app.frame || !app.frame(f)) break;
        if (!f.drawableSize.empty()) SDL_GL_SwapWindow(impl_->window);
        else SDL_Delay(16);  // minimized: nothing to show, and no vsync to wait on
    }
    g_running = nullptr;  // a display lost from here on has nothing left to write
    // With no flush function there is nothing to lose, which counts as stored. The flush comes
    // before cleanup so that values go out while the application is still whole.
    const bool stored = !app.flush || app.flush();
    if (app.cleanup) app.cleanup();
    // A failed store gives exit code 1 whatever ended the run.
    return !stored ? 1 : EndSignals::exitCode();
}

}  // namespace engine
