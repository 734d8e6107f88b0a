/*
 * Asks the engine to load the active scene again under its own name; with none active it logs an
 * error and loads nothing.
 */
#include "game/events/CallGameEvent.h"

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace game {

void ReloadScene::Raise() {
    auto& engine = engine::Engine::current();
    engine::Scene* active = engine.activeScene();
    if (!active) {
        engine::Log::error("ReloadScene: no scene is active to reload");
        return;
    }
    engine.loadScene(active->name(), engine::LoadMode::Single);
}

}  // namespace game
