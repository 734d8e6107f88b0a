#pragma once
// The one place the GL entry points come from. Desktop and the offscreen EGL context load them
// through libepoxy; the browser build links them directly.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
