#pragma once
// The one place the GL entry points come from. Desktop and the offscreen EGL context load them
// through libepoxy, opened when a device is first made; the browser build links them directly.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
namespace engine::gpu {
// Opens libepoxy and fills the entry points (engine/gpu/GlLibrary.cpp); throws engine::Error
// without it. Run before the first GL call, when a device is made; later calls do nothing.
void loadGl();
}  // namespace engine::gpu
#endif
