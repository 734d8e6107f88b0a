// The screen-manager source that `game-tools generate-screens` reads and rewrites, on arbitrary
// text, with the shipped screen list. A source with a missing or broken region is refused with an
// error; what is rewritten must be left as it is by a second run, as the tool promises.
#include <cstdint>
#include <string>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/loader/Storage.h"
#include "game/ui/CanvasManager.h"

namespace {
// Made once and never destroyed: the engine's start-up registry, a static of its own, may be gone
// before a static here would be destroyed at exit.
engine::Engine* engineKept = nullptr;
const game::CanvasManager* manager = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    game::registerGameModule();
    engineKept = new engine::Engine(engine::EngineOptions{FUZZ_SHIPPED_CONTENT_DIR});
    auto* storage = engineKept->assets().load<game::Storage>("Resources/SatchelStorage");
    for (auto& a : storage->_assets)
        if ((manager = dynamic_cast<const game::CanvasManager*>(a.get()))) break;
    if (!manager) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string before(reinterpret_cast<const char*>(data), size);
    std::string after;
    try {
        after = manager->GenerateFile(before);
    } catch (const engine::Error&) {
        return 0;
    }
    try {
        if (manager->GenerateFile(after) != after) __builtin_trap();
    } catch (const engine::Error&) {
        __builtin_trap();  // a source the tool wrote that the tool refuses
    }
    return 0;
}
