// The project settings reader on arbitrary bytes as "Project.json", then what the game does with
// settings that read: they go into the application's settings, name the store's folder, and their
// first scene is started for a few frames (in a copy of the test content). A load error naming the
// file is the expected answer; settings that read but break the reader's promises are a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/DateTime.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Project.h"
#include "game/GameModule.h"
#include "fuzz/Scratch.h"
#include "fuzz/Steady.h"

namespace fs = std::filesystem;

namespace {
fs::path contentDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::steadyRun();
    contentDir = fuzz::scratchContent("project", FUZZ_CONTENT_DIR);
    game::registerGameModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::clear();
    std::ofstream(contentDir / "Project.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::ProjectSettings project;
    try {
        project = engine::ProjectSettings::read(contentDir.string());
    } catch (const engine::Error&) {
        return 0;
    }
    if (project.scenes.empty()) __builtin_trap();
    if (project.qualityLevel < 0 || project.qualityLevel >= static_cast<int>(project.qualityLevels.size()))
        __builtin_trap();
    engine::Application::reset();
    auto& app = engine::Application::settings();
    project.applyTo(app);
    if (!engine::Application::setQualityLevel(app.qualityLevel, false)) __builtin_trap();
    (void)engine::PrefStore::defaultPath(app.productName);
    engine::Prefs::use(engine::PrefStore::openInMemory());
    try {
        engine::Engine engine(engine::EngineOptions{contentDir.string()});
        engine.boot(project.scenes.front());
        for (int i = 0; i < 3; ++i) engine.step(0.02);
    } catch (const engine::Error&) {
    }
    engine::Prefs::use(nullptr);
    engine::Application::reset();
    return 0;
}
