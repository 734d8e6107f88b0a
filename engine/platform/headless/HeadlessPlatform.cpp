#include "engine/platform/headless/HeadlessPlatform.h"

#include "engine/platform/EndSignals.h"

namespace engine {

int HeadlessPlatform::run(PlatformApp app) {
    const EndSignals signals;
    if (app.init) app.init(nullptr);
    PlatformFrame f;
    f.windowSize = f.drawableSize = screen_;
    // The application's frame callback picks its own (fixed) step; elapsed is what it would be.
    f.elapsed = 0;
    while (!quit_ && !EndSignals::received() && app.frame && app.frame(f)) {
    }
    const bool stored = !app.flush || app.flush();
    if (app.cleanup) app.cleanup();
    return !stored ? 1 : EndSignals::exitCode();
}

}  // namespace engine
