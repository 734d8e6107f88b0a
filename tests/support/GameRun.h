#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/DateTime.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "tests/support/TempContent.h"

// A run of the game on a temporary content folder. The application settings, the wall clock and
// the preference store are process-wide, so each run starts them fresh and puts them back after;
// the engine is made only when the test has shaped the content, and its shutdown drops the
// registry and the data groups.
class GameRun {
public:
    GameRun() {
        engine::Application::reset();
        engine::Prefs::use(engine::PrefStore::openInMemory());
        game::registerGameModule();
        content.write("Scenes/Main", R"({"objects": []})");
        content.write("Scenes/Extra", R"({"objects": []})");
    }
    ~GameRun() {
        engine_.reset();
        engine::Prefs::use(nullptr);
        engine::Application::reset();
        engine::WallClock::setFixed(std::nullopt);
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Writes the registry asset listing `assets` (paths under the content folder), in that order.
    void registry(const std::vector<std::string>& assets) const {
        std::string list;
        for (const auto& a : assets) list += (list.empty() ? "" : ", ") + std::string(R"({"asset": ")") + a + "\"}";
        content.write("Resources/SatchelStorage", R"({"type": "Storage", "fields": {"_assets": [)" + list + "]}}");
    }

    // Keeps the store in a file of the content folder, so that a later run reads what this one wrote.
    void prefsOnDisk() { engine::Prefs::use(engine::PrefStore::open(content.file("prefs.sqlite"))); }

    engine::Engine& start() { return engine_.emplace(engine::EngineOptions{content.dir()}); }
    // Start-up hooks, then the scene "Main".
    engine::Engine& boot() {
        start().boot("Main");
        return *engine_;
    }
    // Ends the run as the process would: engine gone, store closed; the next boot is a new run.
    void stop() {
        engine_.reset();
        const bool onDisk = engine::Prefs::store().path() != ":memory:";
        engine::Prefs::use(nullptr);
        if (onDisk) prefsOnDisk();
    }
    engine::Engine& engine() { return *engine_; }

    TempContent content;

private:
    std::optional<engine::Engine> engine_;
};
