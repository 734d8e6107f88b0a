// A haptic clip asset on arbitrary bytes, loaded as the game loads one (from JSON text, through the
// content reader and the asset loader), then played through the haptics layer's description of it.
#include <cstdint>
#include <string>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/JsonText.h"
#include "engine/haptics/HapticClip.h"
#include "game/GameModule.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    game::registerGameModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Nothing is read from this folder: the one file the load asks for is answered from memory.
    engine::AssetDatabase db("/nonexistent-fuzz-content");
    try {
        db.overrideJson("Haptics/Fuzz", engine::parseJsonText(text, "Haptics/Fuzz.json"));
        if (auto* clip = dynamic_cast<engine::HapticClip*>(db.load("Haptics/Fuzz"))) {
            float last = 0;
            for (const auto& p : clip->points.points) {
                if (p.time < last) __builtin_trap();  // the reader promised rising times
                last = p.time;
            }
            (void)clip->duration();
        }
    } catch (const engine::Error&) {
    }
    return 0;
}
