// An input timeline (--input) on arbitrary bytes, read as the game reads one: the project's JSON
// reader, then the timeline's checks. A message naming the file is the expected answer.
#include <cstdint>
#include <string>

#include "engine/core/Error.h"
#include "engine/data/JsonText.h"
#include "engine/core/Log.h"
#include "engine/input/InputTimeline.h"
#include "game/GameModule.h"

// The game's own actions ("raise", "app") are known to the timeline once its module is registered.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    game::registerGameModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)engine::InputTimeline::parse(engine::parseJsonText(text, "input.json"), "input.json");
    } catch (const engine::Error& e) {
        if (std::string(e.what()).rfind("input.json", 0) != 0) __builtin_trap();  // a message that names no file
    }
    return 0;
}
