#include "engine/platform/headless/HeadlessPlatform.h"

namespace engine {

int HeadlessPlatform::run(PlatformApp app) {
    if (app.init) app.init(nullptr);
    PlatformFrame f;
    f.windowSize = f.drawableSize = screen_;
    // The application's frame callback picks its own (fixed) step; elapsed is what it would be.
    f.elapsed = 0;
    while (!quit_ && app.frame && app.frame(f)) {
    }
    if (app.flush) app.flush();
    if (app.cleanup) app.cleanup();
    return 0;
}

}  // namespace engine
