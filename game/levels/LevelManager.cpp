/*
 * Turns a folder of level assets into a sorted list and builds one of them on request. Load fills
 * the list and must run first; GenerateLevel then maps the stored level number to a list position,
 * remembers the chosen level and drives it until all its objects exist. dumpState reports the list
 * and the chosen level by asset path. registerLevelTypes exposes the level types to data by name.
 */
#include "game/levels/LevelManager.h"

#include <algorithm>

#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppData.h"
#include "game/app/AppLogs.h"
#include "game/levels/LevelFloor.h"

namespace game {

void LevelManager::Load() {
    auto& db = engine::Engine::current().assets();
    const std::string folder = std::string("Resources/") + kFolder;
    // Cleared first, so a second Load rebuilds the list instead of doubling it.
    _levels.clear();
    for (const std::string& path : db.list(folder)) {
        engine::Asset* a = db.load(path);
        if (auto* level = dynamic_cast<LevelCreator*>(a)) _levels.push_back(level);
        else AppLogs::Warning("LevelManager: " + db.displayFile(path) + " is a " + a->typeName() + ", not a level; skipped", true);
    }
    // A folder that holds only other asset types ends here as well, since those were skipped
    // above.
    if (_levels.empty())
        throw engine::Error(db.contentDir() + "/" + folder, "",
                            std::string("no level asset (type LevelCreator) in the resource folder \"") + kFolder +
                                "\"; the game needs at least one level");
    // Stable, so that levels sharing a number keep the folder's (name) order from run to run.
    std::stable_sort(_levels.begin(), _levels.end(),
                     [](const LevelCreator* a, const LevelCreator* b) { return a->LevelNumber < b->LevelNumber; });
}

void LevelManager::GenerateLevel() {
    // Must come before the modulo below, which would divide by zero with no levels.
    if (_levels.empty()) {
        AppLogs::Error("LevelManager: GenerateLevel before Load found any level", true);
        return;
    }
    UserData* user = AppData::User();
    // Without a user the first level is built.
    int level = user ? user->Level.Value() : 1;
    if (level < 1) {
        AppLogs::Warning("LevelManager: stored level " + std::to_string(level) + " is below 1; building the first level",
                         true);
        level = 1;
    }
    const int count = static_cast<int>(_levels.size());
    // LevelNumber only sorts and is not matched here: with levels numbered 1, 2 and 5, stored
    // level 5 gives (5 - 1) % 3 = 1, the second entry, whose LevelNumber is 2. Stored level 4
    // gives 0 and starts the cycle again.
    LevelCreator* current = _levels[static_cast<std::size_t>((level - 1) % count)];
    _currentLevel = current;
    // Create starts the level and GetNextItem is repeated until the level reports all objects
    // created, so the whole level is built before this call returns.
    current->Create();
    while (!current->allObjectsCreated()) current->GetNextItem();
}

nlohmann::json LevelManager::dumpState() const {
    nlohmann::json levels = nlohmann::json::array();
    for (const LevelCreator* l : _levels) levels.push_back(l->path());
    LevelCreator* current = _currentLevel.get();
    // Both branches are wrapped in json because the conditional operator needs one common type;
    // the entry is null until a level has been chosen.
    return {{"levels", levels}, {"currentLevel", current ? nlohmann::json(current->path()) : nlohmann::json(nullptr)}};
}

void registerLevelTypes() {
    using engine::reflect;
    // The strings are the names data uses, and some differ from the members: "_StartDistance"
    // fills StartDistance_.
    reflect<LevelCreator>("LevelCreator")
        .base<engine::Asset>()
        .field("LevelNumber", &LevelCreator::LevelNumber).min(1)
        .tooltip("Sort key among the levels; the level number L builds position (L - 1) mod N of the sorted list.")
        .field("_StartDistance", &LevelCreator::StartDistance_).box("Distance").unit("metres along z")
        .tooltip("Depth at which the start segment is placed.")
        .field("_ObjectsDistance", &LevelCreator::ObjectsDistance_).box("Distance").unit("metres along z")
        .tooltip("Gap added after every segment slot.")
        .field("UseRandomStart", &LevelCreator::UseRandomStart).box("Start")
        .tooltip("Pick the start segment at random from the start candidates.")
        .field("_StartObject", &LevelCreator::StartObject_).box("Start").showIf("!UseRandomStart")
        .tooltip("The start segment template.")
        .field("_StartObjects", &LevelCreator::StartObjects_).box("Start").showIf("UseRandomStart")
        .tooltip("Start candidates; when empty, the fixed start segment is used.")
        .field("_MiddleLists", &LevelCreator::MiddleLists_).box("Middle")
        .tooltip("The middle lists, used in list order: UseRandomMiddle, _MiddleRandomObjectsCount, _MiddleObjects.")
        .field("UseRandomEnd", &LevelCreator::UseRandomEnd).box("End")
        .tooltip("Pick the end segment at random from the end candidates.")
        .field("_EndObject", &LevelCreator::EndObject_).box("End").showIf("!UseRandomEnd")
        .tooltip("The end segment template.")
        .field("_EndObjects", &LevelCreator::EndObjects_).box("End").showIf("UseRandomEnd")
        .tooltip("End candidates; when empty, the fixed end segment is used.");
    reflect<LevelManager>("LevelManager").base<engine::Asset>().method("GenerateLevel", &LevelManager::GenerateLevel);
    reflect<LevelFloor>("LevelFloor")
        .base<engine::Component>()
        .field("levels", &LevelFloor::levels)
        .tooltip("The level manager whose built level sets the floor, 10 units below its lowest part.");
}

}  // namespace game
