// The phone's vibration through the browser's vibration API, where the browser has one (Android's
// browsers do; iOS's and desktop ones do not). It has no strength: a preset is its length alone.
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "engine/haptics/Haptics.h"
#include "engine/platform/web/WebPlatform.h"

// clang-format off
EM_JS(int, satchel_can_vibrate, (), {
    return (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') ? 1 : 0;
});
EM_JS(void, satchel_vibrate, (int ms), {
    try { navigator.vibrate(ms); } catch (e) {}
});
// clang-format on

namespace engine {

namespace {
class WebVibration : public HapticBackend {
public:
    std::string kind() const override { return "web-vibrate"; }
    bool vibratesDevice() const override { return true; }
    void rumble(float strength, float seconds) override {
        if (strength <= 0 || !(seconds > 0)) return;
        satchel_vibrate(static_cast<int>(std::lround(std::min(seconds, 5.0f) * 1000)));
    }
};
}  // namespace

std::unique_ptr<HapticBackend> openWebVibration(std::string& why) {
    if (!satchel_can_vibrate()) {
        why = "this browser cannot vibrate";
        return nullptr;
    }
    return std::make_unique<WebVibration>();
}

}  // namespace engine
