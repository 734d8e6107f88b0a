#pragma once
#include <string>

#include "engine/platform/Platform.h"

namespace engine {

class Engine;

// Draws what the engine holds now (its loaded scenes through the main camera, and its canvases;
// without the canvases when `withUi` is off) once, offscreen at `size`, with the game's renderer,
// and writes the picture to `file` as a PNG. For tools: it brings up and tears down a GL context of
// its own. Errors (no offscreen driver, no renderer, a file that cannot be written) are
// engine::Error; a failed write leaves no file.
void writeOffscreenPicture(Engine& engine, PixelSize size, const std::string& file, bool withUi = true);

}  // namespace engine
