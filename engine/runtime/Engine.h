#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Signal.h"
#include "engine/data/AssetDatabase.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/runtime/Subsystem.h"
#include "engine/time/Routine.h"

namespace engine {

struct EngineOptions {
    std::string contentDir = "content";
    double fixedDeltaTime = 0.02;
    std::uint64_t seed = 1;
};

// The running engine: scenes, clocks, the frame loop and the deferred work of a frame. One exists
// at a time; the static facades (Time, Delay, Scenes, destroy, instantiate) reach it.
class Engine final : public RoutineHost {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    AssetDatabase& assets() { return *assets_; }
    const EngineOptions& options() const { return options_; }

    // --- start-up -------------------------------------------------------------------------
    // Earliest hooks, hooks before the first scene, then the first scene, loaded at once.
    void boot(const std::string& firstScene);

    // --- scenes ---------------------------------------------------------------------------
    // Asked for during a frame, a load happens at the end of it; between frames, at the end of
    // the next one. A single load replaces every loaded scene except the surviving one, and
    // supersedes every load asked for before it in the same frame, single or additive. Asked for
    // while the engine shuts down (from a destroyed hook), a load is ignored with a log line.
    void loadScene(const std::string& name, LoadMode mode = LoadMode::Single);
    // Loads right now; not to be called from inside a frame's callbacks.
    Scene& loadSceneNow(const std::string& name, LoadMode mode = LoadMode::Single);
    // An empty scene made in code (tests, tools); becomes active when none is.
    Scene& createScene(const std::string& name);
    Scene* activeScene() const { return active_; }
    void setActiveScene(Scene* s) { active_ = s; }
    std::vector<Scene*> loadedScenes() const;  // loading order, the surviving scene last
    Scene* survivingScene() const { return surviving_.get(); }
    void dontDestroyOnLoad(SceneObject* root);
    // Told of each scene load once its objects are awake, under engine::Signal's rules.
    [[nodiscard]] Subscription onSceneLoaded(std::function<void(Scene&, LoadMode)> handler) {
        return sceneLoaded_.subscribe(std::move(handler));
    }
    int sceneLoadCount() const { return sceneLoads_; }
    // A load has been asked for and runs at the end of this frame.
    bool sceneLoadPending() const { return !loads_.empty(); }

    // --- objects --------------------------------------------------------------------------
    SceneObject* createObject(const std::string& name, SceneObject* parent = nullptr);
    // Copies a template (or any object) into the active scene, or under `parent`.
    SceneObject* instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject* instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                             SceneObject* parent = nullptr);
    // Destroys at the end of this frame, or after `delaySeconds` of game time.
    void destroy(Object* target, double delaySeconds = 0);
    // Visits every object of the loaded scenes, depth first (roots in order, the surviving scene last).
    void forEachObject(const std::function<void(SceneObject&)>& visit) const;

    // --- frames ---------------------------------------------------------------------------
    // One frame of `dt` unscaled seconds.
    void step(double dt);
    bool inFrame() const { return inFrame_; }

    // --- subsystems -----------------------------------------------------------------------
    // One of each registered subsystem, made when the engine is; in frame order.
    const std::vector<std::unique_ptr<Subsystem>>& subsystems() const { return subsystems_; }
    Subsystem* subsystem(const std::string& name) const;
    template <class T>
    T* subsystem() const {
        for (auto& s : subsystems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // --- internals the facades use ---------------------------------------------------------
    struct Clock {
        double time = 0, deltaTime = 0, unscaledTime = 0, unscaledDeltaTime = 0;
        double timeScale = 1, fixedDeltaTime = 0.02, fixedTime = 0, accumulator = 0;
        long long frameCount = 0;
        bool inFixedStep = false;
    };
    Clock& clock() { return clock_; }
    void addRoutine(Component* owner, Routine::Handle h) override;
    void stopRoutines(const Component* owner) override;
    void addDelayed(double dueTime, std::function<void()> fn);
    // Every active and enabled component of the loaded scenes, in hierarchy order. The same list
    // (the same pointer) comes back until a component switches on or off or an object moves, so a
    // subsystem can keep what it derives from it for as long as the pointer stands. Shared, so that
    // a walk over it stays valid while a hook's changes make the next call rebuild it.
    std::shared_ptr<const std::vector<Ref<Component>>> liveComponents() const;

private:
    struct RoutineEntry {
        Ref<Component> owner;
        Routine::Handle handle;
        bool stopped = false;
        // What the routine awaits, read from its frame after each resume: a waiting routine
        // costs the frame a look at this entry only, not at its frame or its owner.
        bool finished = false;
        long long wakeFrame = -1;
        double wakeTime = 0;
    };
    struct DelayedCall {
        double due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    struct PendingDestroy {
        double due;
        Ref<Object> target;
    };
    struct PendingLoad {
        std::string name;
        LoadMode mode;
    };

    void runFixedSteps();
    void runStarts();
    void runUpdates();
    void runRoutines();
    void runDelayed();
    void runEndOfFrame();
    void runDestroys(const std::vector<PendingDestroy>& due);
    void runTreeDestroyHooks(SceneObject* root, bool retire);
    void destroyTree(std::unique_ptr<SceneObject> root);
    void unloadScene(Scene& s);
    void unloadEverything();
    void resumeRoutine(RoutineEntry& e);
    void resumeRoutineAt(std::size_t index);
    std::unique_ptr<SceneObject> makeCopy(const SceneObject& original);
    SceneObject* place(std::unique_ptr<SceneObject> copy, SceneObject* parent);

    template <class Hook>
    void eachSubsystem(Hook hook) {
        for (auto& s : subsystems_) hook(*s);
    }

    EngineOptions options_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::unique_ptr<AssetDatabase> assets_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> surviving_;
    Scene* active_ = nullptr;
    int nextSceneHandle_ = 1;
    int sceneLoads_ = 0;
    Signal<Scene&, LoadMode> sceneLoaded_;
    Clock clock_;
    bool inFrame_ = false;
    bool shuttingDown_ = false;
    std::vector<RoutineEntry> routines_;
    bool routineEnded_ = false;  // one finished or was stopped since the list was last swept
    // The live routines' places by owner, sorted, so that stopping one owner's is no walk of the
    // whole list (a scene of thousands of walkers going stopped each one's that way); made again
    // on the first stop after the list changed.
    std::vector<std::pair<const Component*, std::size_t>> routinesByOwner_;
    bool routinesByOwnerStale_ = true;
    // The soonest wake-up of the waiting routines, by frame and by time: on a frame before both
    // (most frames of a crowd of walkers) the list is not walked at all. Never later than the
    // true soonest; a routine stopped meanwhile can only make it early.
    long long nextWakeFrame_ = std::numeric_limits<long long>::max();
    double nextWakeTime_ = std::numeric_limits<double>::infinity();
    void awaits(const RoutineEntry& r);
    std::vector<DelayedCall> delayed_;
    std::uint64_t delayedOrder_ = 0;
    std::vector<PendingDestroy> destroys_;
    std::vector<PendingLoad> loads_;
    mutable std::shared_ptr<const std::vector<Ref<Component>>> live_;
    mutable std::uint64_t liveBuiltAt_ = 0;
    // The live components whose update (fixed update) hook is, as far as is known, overridden.
    struct HookList {
        std::shared_ptr<const std::vector<Ref<Component>>> list;
        std::shared_ptr<const std::vector<Ref<Component>>> from;  // the live list it was cut from
        std::uint64_t skipsAt = 0;
    };
    HookList updates_, fixedUpdates_;
    std::shared_ptr<const std::vector<Ref<Component>>> hookList(HookList& h, bool fixed);
    // The live-change count the start pass last looked at; no change since, nothing can be waiting.
    std::uint64_t startsCheckedAt_ = ~std::uint64_t{0};
};

// Facades for game code.
inline void destroy(Object* target, double delaySeconds = 0) { Engine::current().destroy(target, delaySeconds); }
inline SceneObject* instantiate(const SceneObject& original, SceneObject* parent = nullptr) {
    return Engine::current().instantiate(original, parent);
}
// The first active, enabled component of type T in the loaded scenes.
template <class T>
T* findObjectOfType() {
    T* found = nullptr;
    Engine::current().forEachObject([&](SceneObject& o) {
        if (found || !o.activeInHierarchy()) return;
        for (auto& c : o.components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) {
                found = t;
                return;
            }
    });
    return found;
}

}  // namespace engine
