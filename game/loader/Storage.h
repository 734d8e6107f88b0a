#pragma once
#include <concepts>
#include <vector>

#include "engine/core/Compat.h"
#include "engine/core/Subscription.h"
#include "engine/data/Asset.h"
#include "engine/object/Object.h"
#include "engine/object/Scene.h"
#include "game/loader/Loadable.h"

namespace game {

// The registry of the game's services: one asset, the named resource "SatchelStorage", lists
// them; the class orders them by priority, loads the before-scene ones at start-up, the rest on
// the first scene load, and runs the scene-bound ones after every scene load.
class Storage : public engine::Asset {
public:
    // Set in the editor: every entry must be a loadable service asset.
    std::vector<engine::Ref<engine::Asset>> _assets;

    // The first registered service, in load order, that is a T; null when there is none.
    template <class T>
        requires std::derived_from<T, ILoadable>
    static T* Get() {
        for (ILoadable* l : state().loadables)
            if (auto* t = dynamic_cast<T*>(l)) return t;
        return nullptr;
    }

    // Every registered service that is a T, in load order, evaluated as it is iterated.
    template <class T>
        requires std::derived_from<T, ILoadable>
    static auto GetAll() {
        return engine::compat::dynamicCastView<T>(state().loadables);
    }

    // Bound to the engine's earliest start-up stage.
    static void Setup();
    // Drops the run's registry (bound to engine shutdown, so that tests start clean).
    static void Reset();
    static bool isLoaded() { return state().isLoaded; }

private:
    struct State {
        std::vector<ILoadable*> loadables;
        std::vector<ILoadableByScene*> loadableByScene;
        bool isLoaded = false;
        engine::Subscription sceneLoaded;
    };
    static State& state();
    static void OnSceneLoaded(engine::Scene& scene, engine::LoadMode mode);
};

}  // namespace game
