#include "game/loader/Storage.h"

#include <algorithm>

#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"

namespace game {

namespace {
constexpr const char* kRegistryPath = "Resources/SatchelStorage";
}

Storage::State& Storage::state() {
    static State s;
    return s;
}

void Storage::Setup() {
    auto& engine = engine::Engine::current();
    auto& db = engine.assets();
    const std::string file = db.displayFile(kRegistryPath);
    if (!db.exists(kRegistryPath))
        throw engine::Error(file, "", "the registry asset \"SatchelStorage\" is missing from the named resources");
    auto* registry = dynamic_cast<Storage*>(db.load(kRegistryPath));
    if (!registry)
        throw engine::Error(file, "/type", "the registry asset \"SatchelStorage\" is a " +
                                               db.load(kRegistryPath)->typeName() + ", not a Storage");

    // Checked in full before anything is kept, so that a bad entry leaves nothing half set up.
    std::vector<ILoadable*> loadables;
    for (std::size_t i = 0; i < registry->_assets.size(); ++i) {
        const std::string place = "/fields/_assets/" + std::to_string(i);
        engine::Asset* a = registry->_assets[i].get();
        if (!a) throw engine::Error(file, place, "empty slot in the registry asset \"SatchelStorage\"");
        auto* l = dynamic_cast<ILoadable*>(a);
        if (!l)
            throw engine::Error(file, place, "asset \"" + a->path() + "\" is a " + a->typeName() +
                                                 ", which is not a loadable service");
        loadables.push_back(l);
    }
    std::sort(loadables.begin(), loadables.end(),
              [](const ILoadable* a, const ILoadable* b) { return a->priority() < b->priority(); });

    auto& s = state();
    s.loadables = std::move(loadables);
    s.sceneLoaded = engine.onSceneLoaded(&Storage::OnSceneLoaded);
    for (ILoadable* l : s.loadables)
        if (dynamic_cast<ILoadableBeforeScene*>(l)) l->Load();
}

void Storage::OnSceneLoaded(engine::Scene&, engine::LoadMode) {
    auto& s = state();
    if (!s.isLoaded) {
        // Set first: a service that fails to load is not retried by later scene loads.
        s.isLoaded = true;
        for (ILoadable* l : s.loadables) {
            if (auto* byScene = dynamic_cast<ILoadableByScene*>(l)) {
                s.loadableByScene.push_back(byScene);
                // A service that is both kinds has loaded before the scene already; once is enough.
                if (!dynamic_cast<ILoadableBeforeScene*>(l)) l->Load();
            } else if (!dynamic_cast<ILoadableBeforeScene*>(l)) {
                l->Load();
            }
        }
    }
    // By index: nothing adds to the list now, but a service may trigger a nested load.
    for (std::size_t i = 0; i < s.loadableByScene.size(); ++i) s.loadableByScene[i]->LoadEverytime();
}

void Storage::Reset() { state() = State{}; }

}  // namespace game
