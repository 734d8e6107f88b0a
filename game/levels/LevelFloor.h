#pragma once
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"

namespace game {

class LevelManager;

// The floor of last resort: a body that falls this far below the lowest part of the built level
// (off an edge, through a gap the level's own hazards do not cover) is removed, and an enemy that
// leaves the level that way counts as down. Without it, a fallen enemy is never counted and the
// level can never end.
class LevelFloor : public engine::Component {
public:
    static constexpr float kDepthBelowLevel = 10;  // world units under the level's lowest point

    engine::Ref<LevelManager> levels;

    // The height below which bodies are removed; false before a level is built.
    bool floorHeight(float& y) const;
    nlohmann::json dumpState() const override { return {{"removed", removed_}}; }

protected:
    void onUpdate() override;

private:
    int removed_ = 0;
};

}  // namespace game
