/*
 * Removes objects whose body has dropped below the built level. Each frame it derives a limit from
 * the bounds of the current level, gathers the objects under it, and then removes them in a second
 * pass. It does nothing until the level has drawn something.
 */
#include "game/levels/LevelFloor.h"

#include <algorithm>
#include <vector>

#include "engine/physics3d/Body.h"
#include "engine/physics3d/PhysicsWorld.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppLogs.h"
#include "game/gameplay/Enemies.h"
#include "game/levels/LevelManager.h"

namespace game {

bool LevelFloor::floorHeight(float& y) const {
    const LevelManager* manager = levels.get();
    const LevelCreator* level = manager ? manager->currentLevel() : nullptr;
    if (!level || !level->hasBounds()) return false;
    // A level whose lowest point is at -2 gives a floor at -12. On a false return y is left
    // untouched.
    y = level->bounds().min().y - kDepthBelowLevel;
    return true;
}

void LevelFloor::onUpdate() {
    float floor = 0;
    if (!floorHeight(floor)) return;
    // Only bodies fall: the physics world's list of them is far shorter than the scene.
    engine::PhysicsWorld* world = engine::PhysicsWorld::find();
    if (!world) return;
    // Removal waits until the loop is over, so it can't change the list of bodies while that is
    // being walked. The search through this list keeps an object with several bodies from being
    // counted and removed twice.
    std::vector<engine::SceneObject*> fallen;
    for (const auto& r : world->bodies()) {
        const engine::Body* b = r.get();
        if (!b || !b->enabled()) continue;
        engine::SceneObject& o = b->object();
        if (o.activeInHierarchy() && o.position().y < floor &&
            std::find(fallen.begin(), fallen.end(), &o) == fallen.end())
            fallen.push_back(&o);
    }
    for (engine::SceneObject* o : fallen) {
        ++removed_;
        AppLogs::Info("LevelFloor: " + o->path() + " fell out of the level; removed", true);
        // Enemies leave through their health component, so that they count as down; plain
        // destruction would skip that.
        if (EnemyHealth* health = o->getComponent<EnemyHealth>()) health->LeaveLevel();
        else engine::destroy(o);
    }
}

}  // namespace game
