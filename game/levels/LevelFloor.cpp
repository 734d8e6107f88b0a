#include "game/levels/LevelFloor.h"

#include <vector>

#include "engine/physics3d/Body.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppLogs.h"
#include "game/gameplay/Enemies.h"
#include "game/levels/LevelManager.h"

namespace game {

bool LevelFloor::floorHeight(float& y) const {
    const LevelManager* manager = levels.get();
    const LevelCreator* level = manager ? manager->currentLevel() : nullptr;
    if (!level || !level->hasBounds()) return false;
    y = level->bounds().min().y - kDepthBelowLevel;
    return true;
}

void LevelFloor::onUpdate() {
    float floor = 0;
    if (!floorHeight(floor)) return;
    std::vector<engine::SceneObject*> fallen;
    engine::Engine::current().forEachObject([&](engine::SceneObject& o) {
        if (!o.activeInHierarchy() || o.position().y >= floor) return;
        if (const engine::Body* b = o.getComponent<engine::Body>(); b && b->enabled()) fallen.push_back(&o);
    });
    for (engine::SceneObject* o : fallen) {
        ++removed_;
        AppLogs::Info("LevelFloor: " + o->path() + " fell out of the level; removed", true);
        if (EnemyHealth* health = o->getComponent<EnemyHealth>()) health->LeaveLevel();
        else engine::destroy(o);
    }
}

}  // namespace game
