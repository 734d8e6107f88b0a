/*
 * Rumbles the first game controller that SDL can open. The search holds one count of SDL's
 * controller subsystem, which passes to the returned SdlRumble and is given back by its destructor
 * after the pad is closed.
 */
#include <SDL.h>

#include <algorithm>

#include "engine/haptics/Haptics.h"
#include "engine/platform/sdl/SdlPlatform.h"

namespace engine {

namespace {
class SdlRumble : public HapticBackend {
public:
    explicit SdlRumble(SDL_GameController* pad) : pad_(pad) {}
    ~SdlRumble() override {
        SDL_GameControllerClose(pad_);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    std::string kind() const override { return "sdl-rumble"; }
    void rumble(float strength, float seconds) override {
        // Clamping keeps the product within 16 bits: 0.5 gives 32767, and anything above 1 gives
        // 65535.
        const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
        SDL_GameControllerRumble(pad_, level, level, static_cast<Uint32>(std::max(seconds, 0.0f) * 1000));
    }

private:
    SDL_GameController* pad_;
};
}  // namespace

std::unique_ptr<HapticBackend> openSdlRumble(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* pad = SDL_GameControllerOpen(i)) return std::make_unique<SdlRumble>(pad);
    }
    why = "none connected";
    // No object was made to give the subsystem back, so it is done here.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return nullptr;
}

}  // namespace engine
