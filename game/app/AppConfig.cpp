/*
 * Applies the config asset to the shared application settings, after an optional wipe of the
 * stored preferences.
 */
#include "game/app/AppConfig.h"

#include "engine/core/Error.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"

namespace game {

void AppConfig::Load() {
    auto& app = engine::Application::settings();
    app.orientation = screenOrientation;
    // Before the data groups read the store, so that the whole run starts from the defaults.
    if (deleteAllData) engine::Prefs::store().deleteAll();
    if (creativeMode) {
        const int levels = static_cast<int>(app.qualityLevels.size());
        // Index 5 needs six levels: with five, 5 <= 5 throws. The orientation and any wipe have
        // already taken effect by then.
        if (levels <= kCreativeQualityLevel) {
            // Without an engine there is no asset database to ask, so the bare asset path names
            // the file.
            const std::string file = engine::Engine::exists() ? engine::Engine::current().assets().displayFile(path()) : path();
            throw engine::Error(file, "/fields/creativeMode",
                                "creative mode switches to quality level index 5, but the project has " +
                                    std::to_string(levels) + " quality levels");
        }
        engine::Application::setQualityLevel(kCreativeQualityLevel, true);
        app.targetFrameRate = kCreativeFrameRate;
    } else {
        app.targetFrameRate = targetFrameRate;
    }
}

}  // namespace game
