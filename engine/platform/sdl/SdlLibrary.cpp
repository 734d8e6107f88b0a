// SDL2 is opened when something first asks for it (a window, a speaker, a game pad), not by the
// dynamic loader at every start: the library pulls in some forty others (X11, Wayland, PulseAudio,
// ALSA, D-Bus ...) that a headless run never touches, and loading them would be a large part of a
// headless start. The engine does not link SDL2; these definitions stand in for the entry points
// it calls. The first call opens libSDL2-2.0.so.0, each entry point looks its function up once. Without the
// library, initialising fails with a message saying so, as SDL itself fails without a device.
//
// Code that calls an SDL function not listed here fails to link: add a line for it below.
#include <SDL.h>
#include <dlfcn.h>

#include <bit>
#include <string>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct Library {
    void* handle = nullptr;
    std::string error;
    Library() {
        handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            error = std::string("SDL2 could not be loaded (") + (why ? why : kLibrary) + ")";
        }
    }
};

const Library& library() {
    static const Library lib;
    return lib;
}

template <class F>
F lookUp(const char* name) {
    const Library& lib = library();
    return lib.handle ? std::bit_cast<F>(dlsym(lib.handle, name)) : nullptr;
}

}  // namespace

#define SATCHEL_SDL_CALL(ret, name, params, args, fallback)                  \
    extern "C" ret SDLCALL name params {                                     \
        static const auto fn = lookUp<ret(SDLCALL*) params>(#name);          \
        if (!fn) return fallback;                                            \
        return fn args;                                                      \
    }
#define SATCHEL_SDL_VOID(name, params, args)                                 \
    extern "C" void SDLCALL name params {                                    \
        static const auto fn = lookUp<void(SDLCALL*) params>(#name);         \
        if (fn) fn args;                                                     \
    }

SATCHEL_SDL_CALL(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
SATCHEL_SDL_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))
SATCHEL_SDL_CALL(const char*, SDL_GetError, (void), (), library().error.c_str())

SATCHEL_SDL_CALL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
                 (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                  int allowed_changes),
                 (device, iscapture, desired, obtained, allowed_changes), 0)
SATCHEL_SDL_VOID(SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
SATCHEL_SDL_VOID(SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
SATCHEL_SDL_VOID(SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))
SATCHEL_SDL_VOID(SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))

SATCHEL_SDL_CALL(int, SDL_NumJoysticks, (void), (), 0)
SATCHEL_SDL_CALL(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index), SDL_FALSE)
SATCHEL_SDL_CALL(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index), nullptr)
SATCHEL_SDL_VOID(SDL_GameControllerClose, (SDL_GameController * gamecontroller), (gamecontroller))
SATCHEL_SDL_CALL(int, SDL_GameControllerRumble,
                 (SDL_GameController * gamecontroller, Uint16 low_frequency_rumble, Uint16 high_frequency_rumble,
                  Uint32 duration_ms),
                 (gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms), -1)

SATCHEL_SDL_CALL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
SATCHEL_SDL_CALL(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
SATCHEL_SDL_CALL(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
SATCHEL_SDL_VOID(SDL_Delay, (Uint32 ms), (ms))
SATCHEL_SDL_CALL(Uint64, SDL_GetPerformanceCounter, (void), (), 0)
SATCHEL_SDL_CALL(Uint64, SDL_GetPerformanceFrequency, (void), (), 1)

SATCHEL_SDL_CALL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
                 (title, x, y, w, h, flags), nullptr)
SATCHEL_SDL_VOID(SDL_DestroyWindow, (SDL_Window * window), (window))
SATCHEL_SDL_VOID(SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
SATCHEL_SDL_CALL(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window), nullptr)
SATCHEL_SDL_VOID(SDL_GL_DeleteContext, (SDL_GLContext context), (context))
SATCHEL_SDL_CALL(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context), -1)
SATCHEL_SDL_VOID(SDL_GL_ResetAttributes, (void), ())
SATCHEL_SDL_CALL(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value), -1)
SATCHEL_SDL_CALL(int, SDL_GL_SetSwapInterval, (int interval), (interval), -1)
SATCHEL_SDL_VOID(SDL_GL_SwapWindow, (SDL_Window * window), (window))
SATCHEL_SDL_VOID(SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))
