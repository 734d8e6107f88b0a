#pragma once
#include <string>

#include "engine/core/Application.h"
#include "engine/data/Asset.h"
#include "game/app/LogType.h"
#include "game/loader/Loadable.h"

namespace game {

// Application-wide settings chosen in the editor; the only service loaded before the first scene.
class AppConfig : public engine::Asset, public ILoadableBeforeScene {
public:
    // Game
    bool creativeMode = false;   // quality level index 5 and a target of 3000 frames per second
    bool deleteAllData = false;  // wipe the preference store at every start
    bool OverrideLevel = false;  // make the player's level read as DebugLevel
    int DebugLevel = 1;          // the level while OverrideLevel is on; at least 1 in the inspector
    // Facebook
    std::string facebookAppId = "123456789";  // the application's public id at the social-network SDK
    // Device
    engine::ScreenOrientation screenOrientation = engine::ScreenOrientation::Portrait;
    int targetFrameRate = 30;  // frames per second outside creative mode; at least 10 in the inspector
    // Others
    LogType logType = LogType::Info | LogType::Warning | LogType::Error;

    static constexpr int kCreativeQualityLevel = 5;
    static constexpr int kCreativeFrameRate = 3000;

    int priority() const override { return 0; }
    void Load() override;
};

}  // namespace game
