// `game-tools check` on a content folder (a copy of the test content) holding the input as one more
// asset file: the designers' check must list what is wrong with it as problems, each naming its
// file, and go on; nothing may escape it but a report.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/editor/Validator.h"
#include "fuzz/Scratch.h"
#include "fuzz/Steady.h"

namespace fs = std::filesystem;

namespace {
fs::path contentDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::steadyRun();
    contentDir = fuzz::scratchContent("check", FUZZ_CONTENT_DIR);
    game::registerGameModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::clear();
    std::ofstream(contentDir / "Fuzz.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::Prefs::use(engine::PrefStore::openInMemory());
    {
        // As the tool runs it: components made while loading may reach for the running engine.
        engine::Engine engine(engine::EngineOptions{contentDir.string()});
        const game::ValidationReport report = game::validateContent(contentDir.string());
        for (const std::string& p : report.problems)
            if (p.empty()) __builtin_trap();
    }
    engine::Prefs::use(nullptr);
    return 0;
}
