#include "engine/runtime/Engine.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/runtime/Startup.h"

namespace engine {
namespace {
Engine* g_current = nullptr;
}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    if (g_current) throw Error("an engine is already running");
    g_current = this;
    assets_ = std::make_unique<AssetDatabase>(options_.contentDir);
    surviving_ = std::make_unique<Scene>("DontDestroyOnLoad", 0, this);
    clock_.fixedDeltaTime = options_.fixedDeltaTime;
    Random::seed(options_.seed);
    for (auto& e : Subsystems::registered())
        if (auto made = e.make()) subsystems_.push_back(std::move(made));
    eachSubsystem([&](Subsystem& s) { s.boot(*this); });
}

Engine::~Engine() {
    // Components see their disabled and destroyed hooks, as at the end of a run. Every scene, the
    // surviving one included, and the active-scene pointer stay valid until the last hook has run.
    shuttingDown_ = true;
    unloadEverything();
    active_ = nullptr;
    scenes_.clear();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    routinesByOwnerStale_ = true;
    delayed_.clear();
    for (auto it = subsystems_.rbegin(); it != subsystems_.rend(); ++it) (*it)->shutdown(*this);
    Startup::run(StartupStage::Shutdown);
    assets_.reset();
    subsystems_.clear();  // after the assets: template components may still reach their subsystem
    g_current = nullptr;
}

Engine& Engine::current() {
    if (!g_current) throw Error("no engine is running");
    return *g_current;
}
bool Engine::exists() { return g_current != nullptr; }

void Engine::boot(const std::string& firstScene) {
    Startup::run(StartupStage::Earliest);
    Startup::run(StartupStage::BeforeFirstScene);
    loadSceneNow(firstScene, LoadMode::Single);
}

// --- scenes ---------------------------------------------------------------------------------

void Engine::loadScene(const std::string& name, LoadMode mode) {
    if (shuttingDown_) {
        Log::info("scene load of \"" + name + "\" asked for during shutdown; ignored");
        return;
    }
    // A single load would unload whatever the loads asked for before it in this frame make, before
    // any of it started: those scenes would be built and woken and get the per-scene pass for nothing.
    if (mode == LoadMode::Single) loads_.clear();
    loads_.push_back({name, mode});
}

Scene& Engine::loadSceneNow(const std::string& name, LoadMode mode) {
    // Built before anything is unloaded: a broken scene file leaves the current scenes alone.
    auto roots = assets_->loadSceneObjects(name);
    if (mode == LoadMode::Single) {
        for (auto& s : scenes_) unloadScene(*s);
        scenes_.clear();
        active_ = nullptr;
    }
    scenes_.push_back(std::make_unique<Scene>(name, nextSceneHandle_++, this));
    Scene& scene = *scenes_.back();
    if (!active_) active_ = &scene;
    for (auto& r : roots) scene.addRoot(std::move(r));
    ++sceneLoads_;
    sceneLoaded_.emit(scene, mode);
    return scene;
}

Scene& Engine::createScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name, nextSceneHandle_++, this));
    if (!active_) active_ = scenes_.back().get();
    return *scenes_.back();
}

std::vector<Scene*> Engine::loadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_) out.push_back(s.get());
    if (!surviving_->roots().empty()) out.push_back(surviving_.get());
    return out;
}

void Engine::dontDestroyOnLoad(SceneObject* root) {
    if (!root) return;
    if (root->parent()) {
        Log::warning("only root objects survive scene loads; \"" + root->name() + "\" has a parent");
        return;
    }
    if (root->scene() == surviving_.get()) return;
    if (!root->scene()) throw Error("object \"" + root->name() + "\" is not in a scene");
    surviving_->insertRoot(root->scene()->takeRoot(root));
}

void Engine::unloadScene(Scene& s) {
    while (!s.roots_.empty()) {
        std::unique_ptr<SceneObject> r = std::move(s.roots_.back());
        s.roots_.pop_back();
        destroyTree(std::move(r));
    }
}

void Engine::unloadEverything() {
    // A destroyed hook may still make objects; they go the same way, for a few rounds at most, and
    // whatever a hook keeps making after that is freed without hooks.
    auto anyLeft = [this] {
        if (!surviving_->roots_.empty()) return true;
        return std::any_of(scenes_.begin(), scenes_.end(), [](auto& s) { return !s->roots_.empty(); });
    };
    for (int round = 0; round < 4 && anyLeft(); ++round) {
        for (std::size_t i = 0; i < scenes_.size(); ++i) unloadScene(*scenes_[i]);
        unloadScene(*surviving_);
    }
    if (anyLeft()) Log::warning("destroyed hooks kept making objects during shutdown; the last ones get no hooks");
}

// --- objects --------------------------------------------------------------------------------

void Engine::forEachObject(const std::function<void(SceneObject&)>& visit) const {
    std::vector<SceneObject*> stack;
    for (Scene* s : loadedScenes())
        for (std::size_t i = 0; i < s->roots().size(); ++i)
            walkTree(*s->roots()[i], [](const SceneObject&) { return true; }, visit, stack);
}

Subsystem* Engine::subsystem(const std::string& name) const {
    for (auto& s : subsystems_)
        if (s->name() == name) return s.get();
    return nullptr;
}

// --- frames ---------------------------------------------------------------------------------

}  // namespace engine
