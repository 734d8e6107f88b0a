#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"
#include "engine/data/TemplateRef.h"
#include "engine/object/SceneObject.h"

namespace game {

// A run of middle segments inside a level: the templates in order, or a number of random picks.
struct LevelMidList {
    bool UseRandomMiddle = false;
    int MiddleRandomObjectsCount_ = 1;  // stored as "_MiddleRandomObjectsCount"
    std::vector<engine::TemplateRef> MiddleObjects_;  // "_MiddleObjects"

    // Slots this list fills. A negative count (which the inspector would not stop) counts as 0
    // here and at load, so that the slot total and the lookup agree.
    int slotCount() const {
        return UseRandomMiddle ? std::max(0, MiddleRandomObjectsCount_) : static_cast<int>(MiddleObjects_.size());
    }
};

// One level: its start, middle and end segment templates and their spacing along z. Building it
// places one copy per slot, one after another, each at the depth the previous one left. The
// templates are built when their level is first built, not when the level list loads.
class LevelCreator : public engine::Asset {
public:
    int LevelNumber = 1;
    float StartDistance_ = 10;   // depth of the start segment
    float ObjectsDistance_ = 10; // gap after every slot
    bool UseRandomStart = false;
    engine::TemplateRef StartObject_;
    std::vector<engine::TemplateRef> StartObjects_;
    std::vector<LevelMidList> MiddleLists_;
    bool UseRandomEnd = false;
    engine::TemplateRef EndObject_;
    std::vector<engine::TemplateRef> EndObjects_;

    // Builds every template the level may place (a bad one throws its Error here, before
    // anything is placed), then starts the build over.
    void Create();
    // Builds the next slot; null when the slot placed nothing.
    engine::SceneObject* GetNextItem();
    bool allObjectsCreated() const { return _endIndex < _index; }

    // Read-outs of the build state, for tests and the dump.
    float startZ() const { return _startZ; }
    int index() const { return _index; }
    int endIndex() const { return _endIndex; }
    // What the last build placed, slot by slot: the template's name (empty for an empty slot) and
    // the depth it was placed at.
    const std::vector<std::pair<std::string, float>>& placed() const { return _placed; }
    // The world box of everything the last build drew; unset while it drew nothing.
    bool hasBounds() const { return _hasBounds; }
    const engine::Bounds& bounds() const { return _bounds; }

    void onLoaded() override;
    nlohmann::json dumpState() const override;

private:
    engine::SceneObject* _getStart();
    engine::SceneObject* _getMiddle();
    engine::SceneObject* _getEnd();
    engine::SceneObject* _instantiate(engine::SceneObject* templ);

    static const engine::TemplateRef& getOrRandom(bool useRandom, const engine::TemplateRef& defaultObj,
                                                  const std::vector<engine::TemplateRef>& list);

    float _startZ = 0;
    int _index = 0;
    int _endIndex = 0;
    std::vector<std::pair<std::string, float>> _placed;
    engine::Bounds _bounds{};
    bool _hasBounds = false;
};

}  // namespace game

template <>
struct engine::Codec<game::LevelMidList> {
    static void read(game::LevelMidList& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const game::LevelMidList& v);
    static Json schema();
};
