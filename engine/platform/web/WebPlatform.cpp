#include "engine/platform/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/haptics/Haptics.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/gpu/Device.h"
#include "engine/platform/web/WebHooks.h"
#include "engine/prefs/PrefStore.h"

// clang-format off
EM_JS(void, satchel_page_sync, (int reason), {
    if (Module["satchelSync"]) Module["satchelSync"](reason);
});
EM_JS(void, satchel_page_first_frame, (), {
    if (Module["satchelFirstFrame"]) Module["satchelFirstFrame"]();
});
EM_JS(void, satchel_page_fail, (const char* message), {
    if (Module["satchelFail"]) Module["satchelFail"](UTF8ToString(message));
});
EM_JS(void, satchel_page_ended, (), {
    if (Module["satchelEnded"]) Module["satchelEnded"]();
});
// The page may be gone after pagehide (a phone's app switch): what the game holds is written first.
EM_JS(void, satchel_page_on_hide, (), {
    addEventListener("pagehide", function () { if (Module["_satchel_page_hidden"]) Module["_satchel_page_hidden"](); });
});
// A mouse or pen press the browser takes over ends in pointercancel and no mouseup; emscripten's
// html5 callbacks have no pointer events. Touches are left to touchcancel.
EM_JS(void, satchel_listen_pointer_cancel, (), {
    var canvas = document.getElementById("canvas");
    if (!canvas) return;
    canvas.addEventListener("pointercancel", function(e) {
        if (e.pointerType !== "touch" && Module["_satchel_pointer_cancel"]) Module["_satchel_pointer_cancel"]();
    });
});
// clang-format on

namespace engine {

namespace {

constexpr const char* kCanvas = "#canvas";

WebPlatform* self(void* user) { return static_cast<WebPlatform*>(user); }
// For the page's pagehide and pointercancel, which come through no callback with a user pointer.
WebPlatform* running = nullptr;

// The fingers reported down and not yet up or cancelled.
std::vector<std::int64_t>& downTouches() {
    static std::vector<std::int64_t> ids;
    return ids;
}

void cancel(WebPlatform* p, std::int64_t pointerId) {
    PlatformEvent ev = p->base();
    ev.kind = PlatformEvent::Kind::PointerCancel;
    ev.pointerId = pointerId;
    p->push(ev);
}

// Every finger with its own id (1 + the browser's identifier, 0 being the mouse), in window pixels:
// CSS pixels of the canvas times devicePixelRatio, the same pixels the drawable has. A touchcancel
// is a cancel, never a release: the finger did not let go, the browser or the system took it.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebPlatform* p = self(user);
    PlatformEvent::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART    ? PlatformEvent::Kind::PointerDown
                               : type == EMSCRIPTEN_EVENT_TOUCHMOVE   ? PlatformEvent::Kind::PointerMove
                               : type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? PlatformEvent::Kind::PointerCancel
                                                                      : PlatformEvent::Kind::PointerUp;
    // Every event lists all the fingers on the screen: one reported down that is no longer among
    // them went without an end the page was told of, and is cancelled before anything else.
    // (emscripten lists at most 32: past that, absence proves nothing.)
    auto& down = downTouches();
    if (e->numTouches < 32)
        std::erase_if(down, [&](std::int64_t id) {
            for (int i = 0; i < e->numTouches; ++i)
                if (1 + static_cast<std::int64_t>(e->touches[i].identifier) == id) return false;
            cancel(p, id);
            return true;
        });
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        PlatformEvent ev = p->base();
        ev.kind = kind;
        ev.pointerId = 1 + static_cast<std::int64_t>(t.identifier);
        ev.position = {static_cast<float>(t.targetX * p->cssToWindow()), static_cast<float>(t.targetY * p->cssToWindow())};
        p->push(ev);
        if (kind == PlatformEvent::Kind::PointerMove) continue;
        std::erase(down, ev.pointerId);
        if (kind == PlatformEvent::Kind::PointerDown) down.push_back(ev.pointerId);
    }
    return EM_TRUE;  // no scroll, zoom, long-press menu or made-up mouse events
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebPlatform* p = self(user);
    PlatformEvent ev = p->base();
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        // Other buttons are left to the browser: EM_FALSE keeps its default action.
        if (e->button != 0) return EM_FALSE;
        ev.kind = PlatformEvent::Kind::PointerDown;
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (e->button != 0) return EM_FALSE;
        ev.kind = PlatformEvent::Kind::PointerUp;
    } else {
        ev.kind = PlatformEvent::Kind::PointerMove;
    }
    ev.pointerId = 0;
    // At a ratio of 3, a pointer at CSS pixel 100 lands on window pixel 300.
    ev.position = {static_cast<float>(e->targetX * p->cssToWindow()), static_cast<float>(e->targetY * p->cssToWindow())};
    p->push(ev);
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    WebPlatform* p = self(user);
    PlatformEvent ev = p->base();
    // A hidden page hears no more of the fingers and buttons held on it.
    if (e->hidden) {
        cancel(p, PlatformEvent::kEveryPointer);
        downTouches().clear();
    }
    ev.kind = e->hidden ? PlatformEvent::Kind::FocusLost : PlatformEvent::Kind::FocusGained;
    p->push(ev);
    if (e->hidden) p->flushNow();  // the tab may be killed from here on
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* user) {
    WebPlatform* p = self(user);
    // Measured first, because base() copies the stored sizes into the event.
    p->measure();
    PlatformEvent ev = p->base();
    ev.kind = PlatformEvent::Kind::Resize;
    p->push(ev);
    return EM_FALSE;
}

void frameThunk(void* user) { self(user)->tick(); }

}  // namespace

WebPlatform::WebPlatform() {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.antialias = EM_FALSE;
    attrs.preserveDrawingBuffer = EM_TRUE;  // screenshots of the page read what was drawn
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(kCanvas, &attrs);
    if (ctx <= 0) throw Error("this browser cannot draw the game: it has no WebGL2");
    context_ = static_cast<int>(ctx);
    emscripten_webgl_make_context_current(ctx);
    measure();
    device_ = gpu::makeGlDevice(gpu::GlDialect::Es300);

    emscripten_set_touchstart_callback(kCanvas, this, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, onMouse);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    running = this;
    satchel_listen_pointer_cancel();
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
    // Saved progress reaches IndexedDB after each write (the page batches them within a frame).
    PrefStore::setWriteObserver([] { satchel_page_sync(0); });
}

WebPlatform::~WebPlatform() {
    running = nullptr;
    PrefStore::setWriteObserver({});
    device_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebPlatform::measure() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    ratio_ = emscripten_get_device_pixel_ratio();
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    if (!(ratio_ > 0)) ratio_ = 1;
    // Window pixels and drawable pixels are both device pixels here: the canvas draws at the
    // phone's own resolution, and the pointer arrives in the same pixels.
    const int w = static_cast<int>(std::lround(cssW * ratio_));
    // Rounded to the nearest pixel: 411 CSS pixels at a ratio of 2.625 are 1078.875, which gives
    // 1079.
    const int h = static_cast<int>(std::lround(cssH * ratio_));
    // A canvas without area, such as one the page hides, keeps its old buffer, while the sizes
    // reported to the application do become empty.
    if (w > 0 && h > 0) emscripten_set_canvas_element_size(kCanvas, w, h);
    window_ = drawable_ = {w, h};
}

PlatformEvent WebPlatform::base() const {
    PlatformEvent e;
    e.windowSize = window_;
    e.drawableSize = drawable_;
    return e;
}

std::unique_ptr<AudioDevice> WebPlatform::openAudio(Mixer& mixer, std::string& why) { return openWebAudio(mixer, why); }

std::unique_ptr<HapticBackend> WebPlatform::openHaptics(std::string& why) { return openWebVibration(why); }

void WebPlatform::flushNow() {
    if (!ended_ && app_.flush && !app_.flush()) Log::error("the page hid with values that could not be stored");
    satchel_page_sync(1);
}

int WebPlatform::run(PlatformApp app) {
    app_ = std::move(app);
    satchel_page_on_hide();
    web::setQuitHook([this] { quit_ = true; });
    if (app_.init) app_.init(device_.get());
    last_ = emscripten_get_now();
    // 0 frames per second: the browser's animation frames; no simulated endless loop, so run()
    // returns and main with it.
    emscripten_set_main_loop_arg(frameThunk, this, 0, 0);
    return 0;
}

void WebPlatform::tick() {
    if (ended_) return;
    const double now = emscripten_get_now();
    PlatformFrame f;
    f.elapsed = (now - last_) / 1000.0;
    last_ = now;
    measure();
    f.windowSize = window_;
    f.drawableSize = drawable_;
    std::vector<PlatformEvent> events;
    events.swap(pending_);
    bool go = true;
    try {
        for (const auto& e : events)
            if (app_.event) app_.event(e);
        go = !quit_ && app_.frame && app_.frame(f);
        static bool first = true;
        if (first) {
            first = false;
            satchel_page_first_frame();
        }
    } catch (const std::exception& e) {
        // The page shows it; the loop stops rather than drawing a broken game.
        Log::error(std::string("the game stopped: ") + e.what());
        satchel_page_fail(e.what());
        go = false;
    }
    if (!go) {
        // The desktop's order: stored values, then the application's end (its engine, and with it
        // the renderer's GPU objects), then the device.
        ended_ = true;
        emscripten_cancel_main_loop();
        if (app_.flush && !app_.flush()) Log::error("the run ended with values that could not be stored");
        satchel_page_sync(2);
        try {
            if (app_.cleanup) app_.cleanup();
        } catch (const std::exception& e) {
            Log::error(std::string("the game stopped: ") + e.what());
            satchel_page_fail(e.what());
        }
        device_.reset();
        satchel_page_ended();
    }
}

}  // namespace engine

extern "C" {
// The page's pagehide: what the game holds in memory is written, then the saved folder.
EMSCRIPTEN_KEEPALIVE void satchel_page_hidden() {
    if (engine::running) engine::running->flushNow();
}
// The page's pointercancel of the mouse (see satchel_listen_pointer_cancel).
EMSCRIPTEN_KEEPALIVE void satchel_pointer_cancel() {
    if (engine::running) engine::cancel(engine::running, 0);
}
}
