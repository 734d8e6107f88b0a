#include "engine/runtime/Engine.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/runtime/Startup.h"

namespace engine {
namespace {
Engine* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-9;  // game time accumulates frame by frame; forgive the rounding
}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    if (g_current) throw Error("an engine is already running");
    g_current = this;
    assets_ = std::make_unique<AssetDatabase>(options_.contentDir);
    surviving_ = std::make_unique<Scene>("DontDestroyOnLoad", 0);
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
    scenes_.push_back(std::make_unique<Scene>(name, nextSceneHandle_++));
    Scene& scene = *scenes_.back();
    if (!active_) active_ = &scene;
    for (auto& r : roots) scene.addRoot(std::move(r));
    ++sceneLoads_;
    auto handlers = sceneLoaded_;
    for (auto& [id, h] : handlers) h(scene, mode);
    return scene;
}

Scene& Engine::createScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name, nextSceneHandle_++));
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

int Engine::onSceneLoaded(std::function<void(Scene&, LoadMode)> handler) {
    sceneLoaded_.emplace_back(nextHandler_, std::move(handler));
    return nextHandler_++;
}

void Engine::removeSceneLoaded(int id) {
    std::erase_if(sceneLoaded_, [id](auto& h) { return h.first == id; });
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

SceneObject* Engine::createObject(const std::string& name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(name);
    if (parent) return parent->addChild(std::move(obj));
    if (!active_) throw Error("no scene is loaded to create \"" + name + "\" in");
    return active_->addRoot(std::move(obj));
}

namespace {
// One object of a copied tree, without its children.
std::unique_ptr<SceneObject> cloneOne(const SceneObject& src, Remap& remap,
                                      std::vector<std::pair<const Component*, Component*>>& comps) {
    auto copy = std::make_unique<SceneObject>(src.name());
    copy->setTag(src.tag());
    copy->setHideFlags(src.hideFlags());
    copy->setLocalPosition(src.localPosition());
    copy->setLocalRotation(src.localRotation());
    copy->setLocalScale(src.localScale());
    if (!src.activeSelf()) copy->setActive(false);
    remap.map[&src] = copy.get();
    for (auto& c : src.components()) {
        const TypeInfo* t = c->typeInfo();
        if (!t || !t->create)
            throw Error("cannot copy \"" + src.name() + "\": its component " + c->typeName() + " is not registered");
        std::unique_ptr<Object> made = t->create();
        auto* k = static_cast<Component*>(made.get());
        made.release();
        k->setEnabled(c->enabled());
        copy->attach(std::unique_ptr<Component>(k));
        remap.map[c.get()] = k;
        comps.emplace_back(c.get(), k);
    }
    return copy;
}

// Copies depth first in the original's order; each copy joins its parent before its own children
// are made, so that neither depth nor the tree's size makes attaching cost more than once.
std::unique_ptr<SceneObject> cloneTree(const SceneObject& src, Remap& remap,
                                       std::vector<std::pair<const Component*, Component*>>& comps) {
    std::unique_ptr<SceneObject> root = cloneOne(src, remap, comps);
    std::vector<std::pair<const SceneObject*, SceneObject*>> todo;  // original, the copy of its parent
    for (auto it = src.children().rbegin(); it != src.children().rend(); ++it) todo.emplace_back(it->get(), root.get());
    while (!todo.empty()) {
        auto [original, parent] = todo.back();
        todo.pop_back();
        SceneObject* copy = parent->addChild(cloneOne(*original, remap, comps));
        for (auto it = original->children().rbegin(); it != original->children().rend(); ++it)
            todo.emplace_back(it->get(), copy);
    }
    return root;
}
}  // namespace

std::unique_ptr<SceneObject> Engine::makeCopy(const SceneObject& original) {
    Remap remap;
    std::vector<std::pair<const Component*, Component*>> comps;
    std::unique_ptr<SceneObject> copy = cloneTree(original, remap, comps);
    copy->setName(original.name() + "(Clone)");
    // Stored fields first, then references into the copied tree are pointed at the copy.
    for (auto& [src, dst] : comps) copyFields(*src, *dst, *src->typeInfo());
    for (auto& [src, dst] : comps) remapFields(*dst, *src->typeInfo(), remap);
    return copy;
}

SceneObject* Engine::place(std::unique_ptr<SceneObject> copy, SceneObject* parent) {
    if (parent) return parent->addChild(std::move(copy));
    if (!active_) throw Error("no scene is loaded to copy \"" + copy->name() + "\" into");
    return active_->addRoot(std::move(copy));
}

SceneObject* Engine::instantiate(const SceneObject& original, SceneObject* parent) {
    return place(makeCopy(original), parent);
}

SceneObject* Engine::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                                 SceneObject* parent) {
    // Placed before it wakes, so that its created hooks already see where it is.
    std::unique_ptr<SceneObject> copy = makeCopy(original);
    if (parent) {
        copy->setLocalPosition(Vec3(glm::inverse(parent->worldMatrix()) * Vec4(position, 1)));
        copy->setLocalRotation(glm::inverse(parent->rotation()) * rotation);
    } else {
        copy->setLocalPosition(position);
        copy->setLocalRotation(rotation);
    }
    return place(std::move(copy), parent);
}

void Engine::destroy(Object* target, double delaySeconds) {
    if (!target) return;
    destroys_.push_back({clock_.time + std::max(0.0, delaySeconds), Ref<Object>(target)});
}

void Engine::runTreeDestroyHooks(SceneObject* root, bool retire) {
    // Every hook of the tree runs while the whole tree still exists. A subtree whose hooks ran
    // earlier in the same frame is passed over.
    std::vector<SceneObject*> order;
    std::vector<SceneObject*> stack{root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->destroyPending_) continue;
        o->destroyPending_ = true;
        order.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    for (SceneObject* o : order)
        for (std::size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->runDestroy();
    if (!retire) return;
    for (SceneObject* o : order) {
        for (auto& c : o->components_) c->retire();
        o->retire();
    }
}

void Engine::destroyTree(std::unique_ptr<SceneObject> root) {
    runTreeDestroyHooks(root.get(), false);
}

void Engine::runDestroys(const std::vector<PendingDestroy>& due) {
    // In the order asked, each tree's hooks run and then references to it read as missing, as if it
    // were gone. The objects themselves leave their lists and are freed together afterwards: one
    // pass over each list that lost entries, where a search and an erase per destroy made a frame
    // that destroys many objects quadratic.
    std::vector<SceneObject*> trees;
    std::vector<SceneObject*> owners;  // objects that lost components
    for (const PendingDestroy& d : due) {
        Object* target = d.target.get();
        if (!target) continue;
        if (auto* obj = dynamic_cast<SceneObject*>(target)) {
            if (!obj->scene() && !obj->parent()) {
                Log::error("\"" + obj->name() + "\" is the root of a template; templates are not destroyed");
                continue;
            }
            runTreeDestroyHooks(obj, true);
            trees.push_back(obj);
        } else if (auto* comp = dynamic_cast<Component*>(target)) {
            comp->runDestroy();
            comp->retire();
            if (SceneObject* owner = comp->objectPtr()) owners.push_back(owner);
        } else {
            Log::error("assets live for the whole run and are not destroyed");
        }
    }

    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (SceneObject* owner : owners)
        if (!owner->destroyPending_) owner->removeDestroyedComponents();

    // A tree whose parent goes too leaves with it. The lists are found from where each tree
    // stands now, since a hook may have moved it.
    std::vector<std::vector<std::unique_ptr<SceneObject>>*> lists;
    for (SceneObject* obj : trees) {
        if (obj->parent_) {
            if (!obj->parent_->destroyPending_) lists.push_back(&obj->parent_->children_);
        } else if (obj->scene_) {
            lists.push_back(&obj->scene_->roots_);
        }
    }
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    std::vector<std::unique_ptr<SceneObject>> freed;
    for (auto* list : lists) {
        for (auto& entry : *list)
            if (entry->destroyPending_) freed.push_back(std::move(entry));
        std::erase(*list, nullptr);
    }
}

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

void Engine::step(double dt) {
    inFrame_ = true;
    ++clock_.frameCount;
    clock_.unscaledDeltaTime = dt;
    clock_.unscaledTime += dt;
    clock_.deltaTime = dt * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    eachSubsystem([&](Subsystem& s) { s.beginFrame(*this); });
    runStarts();
    runFixedSteps();
    runUpdates();
    eachSubsystem([&](Subsystem& s) { s.update(*this); });
    runRoutines();
    runDelayed();
    eachSubsystem([&](Subsystem& s) { s.lateUpdate(*this); });
    runEndOfFrame();
    eachSubsystem([&](Subsystem& s) { s.endOfFrame(*this); });
    inFrame_ = false;
}

std::shared_ptr<const std::vector<Ref<Component>>> Engine::liveComponents() const {
    // Asked for three times a frame (starts, each physics step, updates); in a steady scene nothing
    // switches on or off or moves between those, so the walk over every object runs only after a
    // change. A component destroyed since reads as missing through its Ref.
    if (live_ && liveBuiltAt_ == Component::liveChanges()) return live_;
    auto out = std::make_shared<std::vector<Ref<Component>>>();
    out->reserve(live_ ? live_->size() : 0);
    std::vector<SceneObject*> stack;
    auto collect = [&](SceneObject& o) {
        for (auto& c : o.components())
            if (c->isActiveAndEnabled()) out->emplace_back(c.get());
    };
    for (Scene* s : loadedScenes())
        for (std::size_t i = 0; i < s->roots().size(); ++i)
            walkTree(*s->roots()[i], [](const SceneObject& o) { return o.activeInHierarchy(); }, collect, stack);
    live_ = std::move(out);
    liveBuiltAt_ = Component::liveChanges();
    return live_;
}

void Engine::runStarts() {
    const auto live = liveComponents();
    for (auto& r : *live)
        if (Component* c = r.get(); c && c->isActiveAndEnabled() && !c->wasStarted()) c->runStart();
}

void Engine::runFixedSteps() {
    clock_.accumulator += clock_.deltaTime;
    const double frameDelta = clock_.deltaTime;
    while (clock_.accumulator + kTimeEpsilon >= clock_.fixedDeltaTime && clock_.fixedDeltaTime > 0) {
        clock_.accumulator -= clock_.fixedDeltaTime;
        clock_.fixedTime += clock_.fixedDeltaTime;
        clock_.inFixedStep = true;
        clock_.deltaTime = clock_.fixedDeltaTime;
        const auto live = liveComponents();
        for (auto& r : *live)
            if (Component* c = r.get(); c && c->isActiveAndEnabled() && c->wasStarted()) c->onFixedUpdate();
        eachSubsystem([&](Subsystem& s) { s.fixedStep(*this, clock_.fixedDeltaTime); });
        clock_.inFixedStep = false;
    }
    clock_.deltaTime = frameDelta;
}

void Engine::runUpdates() {
    const auto live = liveComponents();
    for (auto& r : *live)
        if (Component* c = r.get(); c && c->isActiveAndEnabled() && c->wasStarted()) c->onUpdate();
}

void Engine::addRoutine(Component* owner, Routine::Handle h) {
    routines_.push_back({Ref<Component>(owner), h, false});
    resumeRoutine(routines_.back());
}

void Engine::stopRoutines(const Component* owner) {
    for (auto& r : routines_)
        if (r.owner.get() == owner) r.stopped = true;
}

void Engine::resumeRoutine(RoutineEntry& e) {
    Routine::Handle h = e.handle;
    Routine::Handle outer = currentRoutine_;
    currentRoutine_ = h;
    struct Restore {
        Routine::Handle& slot;
        Routine::Handle value;
        ~Restore() { slot = value; }
    } restore{currentRoutine_, outer};
    h.resume();
}

void Engine::runRoutines() {
    // By index: resuming a routine may start others, which land at the end.
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].stopped || routines_[i].handle.done()) continue;
        if (!routines_[i].owner) {
            routines_[i].stopped = true;
            continue;
        }
        auto& p = routines_[i].handle.promise();
        const bool due = p.wakeFrame >= 0 ? clock_.frameCount >= p.wakeFrame : clock_.time + kTimeEpsilon >= p.wakeTime;
        if (!due) continue;
        RoutineEntry entry = routines_[i];
        resumeRoutine(entry);
    }
    std::erase_if(routines_, [](RoutineEntry& r) {
        if (r.stopped || r.handle.done()) {
            r.handle.destroy();
            return true;
        }
        return false;
    });
}

void Engine::addDelayed(double dueTime, std::function<void()> fn) {
    delayed_.push_back({dueTime, delayedOrder_++, std::move(fn)});
}

namespace {
// Moves out the entries whose time has come, keeping the order of both the taken and the rest.
template <class Entry>
std::vector<Entry> takeDue(std::vector<Entry>& pending, double now) {
    auto firstDue = std::stable_partition(pending.begin(), pending.end(),
                                          [now](const Entry& e) { return now + kTimeEpsilon < e.due; });
    std::vector<Entry> due(std::make_move_iterator(firstDue), std::make_move_iterator(pending.end()));
    pending.erase(firstDue, pending.end());
    return due;
}
}  // namespace

void Engine::runDelayed() {
    std::vector<DelayedCall> due = takeDue(delayed_, clock_.time);
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& d : due) d.fn();
}

void Engine::runEndOfFrame() {
    runDestroys(takeDue(destroys_, clock_.time));
    auto loads = std::move(loads_);
    loads_.clear();
    for (auto& l : loads) loadSceneNow(l.name, l.mode);
}

// --- facades --------------------------------------------------------------------------------

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wakeFrame = -1;
    h.promise().wakeTime = Engine::current().clock().time + seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wakeFrame = Engine::current().clock().frameCount + 1;
}

}  // namespace engine
