// The content loader on arbitrary bytes: as an asset, as a template copied into a scene, and as
// the first scene of a start-up like the game's, each followed by a few frames (and a dump). A load
// error naming the file is the expected answer; any other exception, a crash or a sanitizer report
// is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/DateTime.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Dump.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "fuzz/Scratch.h"
#include "fuzz/Steady.h"

namespace fs = std::filesystem;

namespace {

fs::path contentDir;

void write(const std::string& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream(contentDir / file, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                             static_cast<std::streamsize>(size));
}

template <class F>
void onlyLoadErrors(F&& f) {
    try {
        f();
    } catch (const engine::Error&) {
    }
}

void frames(engine::Engine& engine) {
    for (int i = 0; i < 3; ++i) engine.step(0.02);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::steadyRun();
    // The test content gives the input assets, events and a registry to refer to.
    contentDir = fuzz::scratchContent("content", FUZZ_CONTENT_DIR);
    fs::create_directories(contentDir / "Templates");
    game::registerGameModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::clear();
    engine::Prefs::use(engine::PrefStore::openInMemory());
    write("Fuzz.json", data, size);
    write("Templates/Fuzz.json", data, size);
    write("Scenes/Fuzz.json", data, size);
    const engine::EngineOptions options{contentDir.string()};
    {
        engine::Engine engine(options);
        onlyLoadErrors([&] { engine.assets().load("Fuzz"); });
    }
    {
        engine::Engine engine(options);
        onlyLoadErrors([&] {
            engine::SceneObject* original = engine.assets().loadTemplate("Templates/Fuzz");
            engine.createScene("Main");
            engine.instantiate(*original);
            frames(engine);
        });
    }
    {
        engine::Engine engine(options);
        onlyLoadErrors([&] {
            engine.boot("Fuzz");
            frames(engine);
            (void)engine::dumpRun(engine).dump();
        });
    }
    engine::Prefs::use(nullptr);
    return 0;
}
