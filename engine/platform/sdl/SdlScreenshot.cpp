/*
 * Renders one picture through a temporary offscreen SdlPlatform and saves it under a temporary
 * name before renaming it. The engine's renderer borrows that platform's device, so it has to be
 * shut down before the platform goes out of scope.
 */
#include "engine/platform/sdl/SdlScreenshot.h"

#include <filesystem>
#include <stb_image_write.h>

#include "engine/core/Error.h"
#include "engine/gpu/Device.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Engine.h"

namespace engine {

void writeOffscreenPicture(Engine& engine, PixelSize size, const std::string& file, bool withUi) {
    auto* render = engine.subsystem<RenderSubsystem>();
    if (!render) throw Error(file, "", "this engine has no renderer to draw the picture with");
    SdlPlatformOptions o;
    o.offscreen = true;
    o.window = size;
    SdlPlatform platform(o);
    render->setDevice(platform.gpu());
    render->setTarget(platform.drawableSize());
    render->setDrawUi(withUi);
    std::vector<std::uint8_t> pixels;
    // The size actually drawn, which may differ from the one asked for; reading and writing the
    // pixels must agree on it.
    const PixelSize drawn = platform.drawableSize();
    try {
        render->drawNow(engine);
        pixels = platform.gpu()->readPixels(drawn.width, drawn.height);
    } catch (...) {
        render->shutdown(engine);
        throw;
    }
    // The GL objects go with this context; the renderer makes new ones for the next device.
    render->shutdown(engine);
    render->setDrawUi(true);
    // Written beside the target and then renamed, so that a half-written PNG does not appear under
    // the final name.
    const std::string partial = file + ".partial";
    const bool ok = !pixels.empty() &&
                    stbi_write_png(partial.c_str(), drawn.width, drawn.height, 4, pixels.data(), drawn.width * 4) != 0;
    std::error_code ec;
    if (ok) std::filesystem::rename(partial, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(partial, ec);
        throw Error(file, "", "cannot write the picture");
    }
}

}  // namespace engine
