#pragma once
#include <vector>

#include "engine/data/Asset.h"
#include "game/levels/LevelCreator.h"
#include "game/loader/Loadable.h"

namespace game {

// Collects the level assets of the resource folder "Levels" once and, after every scene load,
// builds the one for the player's stored level number into the new scene.
class LevelManager : public engine::Asset, public ILoadableByScene {
public:
    static constexpr const char* kFolder = "Levels";

    int priority() const override { return 2; }
    // An empty folder stops start-up with an error naming it: a game without levels cannot play.
    void Load() override;
    void LoadEverytime() override { GenerateLevel(); }
    // Level number L picks position (L - 1) mod N of the sorted levels; a number below 1 (a
    // damaged store) builds the first level and warns.
    void GenerateLevel();

    const std::vector<LevelCreator*>& levels() const { return _levels; }
    LevelCreator* currentLevel() const { return _currentLevel.get(); }

    nlohmann::json dumpState() const override;

private:
    std::vector<LevelCreator*> _levels;
    engine::Ref<LevelCreator> _currentLevel;
};

void registerLevelTypes();

}  // namespace game
