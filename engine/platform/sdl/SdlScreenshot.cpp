/*
 * Draws one picture of the engine's current state in a temporary offscreen SDL platform and writes
 * it as a PNG. The renderer is pointed at that platform's device, draws once, and the pixels are
 * read back. It must shut down before the platform leaves scope, since its GL objects belong to
 * that context.
 */
#include "engine/platform/sdl/SdlScreenshot.h"

#include <string>
#include <stb_image_write.h>

#include "engine/core/Error.h"
#include "engine/core/OutputFile.h"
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
    const PixelSize drawn = platform.drawableSize();
    try {
        render->drawNow(engine);
        pixels = platform.gpu()->readPixels(drawn.width, drawn.height);
    } catch (...) {
        // Unwinding destroys the platform, so the renderer lets go of its GL objects first.
        render->shutdown(engine);
        throw;
    }
    // The GL objects go with this context; the renderer makes new ones for the next device.
    render->shutdown(engine);
    render->setDrawUi(true);
    std::string bytes;
    auto append = [](void* to, void* data, int n) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<std::size_t>(n));
    };
    // Four bytes per pixel, rows packed: a width of 540 makes a stride of 2160. The PNG is
    // gathered in memory, so a failed encoding never reaches the file.
    if (pixels.empty() || stbi_write_png_to_func(append, &bytes, drawn.width, drawn.height, 4, pixels.data(), drawn.width * 4) == 0)
        throw Error(file, "", "cannot write the picture: nothing was read back from the GPU");
    OutputFile::write(file, "the picture", bytes);
}

}  // namespace engine
