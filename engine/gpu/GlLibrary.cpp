// libepoxy is opened when a GL device is first made (a window, an offscreen context), not by the
// dynamic loader at every start: its thousands of relocations would be resolved at each
// headless run, which draws nothing. The engine does not link libepoxy; it
// defines here the entry-point variables <epoxy/gl.h> names and, when a device is made, copies
// epoxy's own into them (epoxy then resolves each function against the current context on its
// first call, as it does when linked).
//
// Code that calls a GL function not listed here fails to link: add a line for it below.
#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>

#include <string>

#include "engine/core/Error.h"
#include "engine/gpu/GlApi.h"

#define SATCHEL_GL_FUNCTIONS(X)                                                                              \
    X(glActiveTexture) X(glAttachShader) X(glBindBuffer) X(glBindFramebuffer) X(glBindTexture)                 \
    X(glBindVertexArray) X(glBlendFuncSeparate) X(glBufferData) X(glBufferSubData) X(glClear) X(glClearColor) \
    X(glCompileShader) X(glCreateProgram) X(glCreateShader) X(glCullFace) X(glDeleteBuffers)                  \
    X(glDeleteProgram) X(glDeleteShader) X(glDeleteTextures) X(glDeleteVertexArrays) X(glDepthMask)           \
    X(glDisable) X(glDrawElementsInstanced) X(glEnable) X(glEnableVertexAttribArray) X(glFinish)             \
    X(glFrontFace) X(glGenBuffers) X(glGenTextures) X(glGenVertexArrays) X(glGetProgramInfoLog)              \
    X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetString) X(glGetUniformLocation)          \
    X(glLinkProgram) X(glPixelStorei) X(glReadPixels) X(glShaderSource) X(glTexImage2D) X(glTexParameteri)   \
    X(glTexSubImage2D) X(glUniform1f) X(glUniform1i) X(glUniform2fv) X(glUniform3fv) X(glUniform4fv)         \
    X(glUniformMatrix4fv) X(glUseProgram) X(glVertexAttribDivisor) X(glVertexAttribPointer) X(glViewport)

// The header declares these (extern "C", through its #defines: glClear is epoxy_glClear); they
// stay null until loadGl has run, and only a GL device calls them.
#define SATCHEL_GL_DEFINE(name) decltype(epoxy_##name) epoxy_##name = nullptr;
SATCHEL_GL_FUNCTIONS(SATCHEL_GL_DEFINE)
#undef SATCHEL_GL_DEFINE

namespace engine::gpu {

namespace {
constexpr const char* kLibrary = "libepoxy.so.0";
}

void loadGl() {
    static bool loaded = false;
    if (loaded) return;
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw Error(std::string("libepoxy could not be loaded (") + (why ? why : kLibrary) + ")");
    }
    // Each of epoxy's symbols is its pointer variable: the address of the function pointer.
#define SATCHEL_GL_LOAD(name)                                                                    \
    if (void* at = dlsym(handle, "epoxy_" #name)) epoxy_##name = *static_cast<decltype(epoxy_##name)*>(at); \
    else throw Error(std::string(kLibrary) + " has no epoxy_" #name);
    SATCHEL_GL_FUNCTIONS(SATCHEL_GL_LOAD)
#undef SATCHEL_GL_LOAD
    loaded = true;  // the handle stays open for the rest of the run
}

}  // namespace engine::gpu
#endif
