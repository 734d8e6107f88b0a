// The frame loop: starts, fixed steps, updates and the end of the frame, with the subsystems' hooks between them.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/EngineInternal.h"

namespace engine {
using detail::kTimeEpsilon;
using detail::takeDue;

namespace {
constexpr double kMaxFixedTimePerFrame = 0.25;  // seconds of game time
}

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

std::shared_ptr<const std::vector<Ref<Component>>> Engine::hookList(HookList& h, bool fixed) {
    // Cut again after a live change or once a component has been found to have no such hook: a
    // component new to the list is called once, which is how it is found out.
    auto live = liveComponents();
    if (h.list && h.from == live && h.skipsAt == Component::frameHookSkips_) return h.list;
    auto out = std::make_shared<std::vector<Ref<Component>>>();
    for (auto& r : *live)
        if (Component* c = r.get(); c && !(fixed ? c->skipsFixedUpdate_ : c->skipsUpdate_)) out->push_back(r);
    h.list = std::move(out);
    h.from = std::move(live);
    h.skipsAt = Component::frameHookSkips_;
    return h.list;
}

void Engine::runStarts() {
    // A component waits for its start only from the moment it switches on, and switching on counts
    // as a live change; so with no change since the last pass, nothing waits and the walk is
    // skipped. A change made by a start hook during the walk is seen by the next frame's pass,
    // which is when the walk over the list taken here would have started its component anyway.
    const std::uint64_t changes = Component::liveChanges();
    if (changes == startsCheckedAt_) return;
    startsCheckedAt_ = changes;
    const auto live = liveComponents();
    for (auto& r : *live)
        if (Component* c = r.get(); c && c->isActiveAndEnabled() && !c->wasStarted()) c->runStart();
}

void Engine::runFixedSteps() {
    clock_.accumulator += clock_.deltaTime;
    const double frameDelta = clock_.deltaTime;
    // After a stall the backlog would run hundreds of steps in one frame, each making the next frame
    // later still. One frame runs at most a quarter of a second of physics; the rest is dropped, and
    // the world runs that much behind the clock.
    const int maxSteps = clock_.fixedDeltaTime > 0
                             ? std::max(1, static_cast<int>(kMaxFixedTimePerFrame / clock_.fixedDeltaTime + kTimeEpsilon))
                             : 0;
    for (int steps = 0; clock_.accumulator + kTimeEpsilon >= clock_.fixedDeltaTime && clock_.fixedDeltaTime > 0; ++steps) {
        if (steps == maxSteps) {
            clock_.accumulator = 0;
            break;
        }
        clock_.accumulator -= clock_.fixedDeltaTime;
        clock_.fixedTime += clock_.fixedDeltaTime;
        clock_.inFixedStep = true;
        clock_.deltaTime = clock_.fixedDeltaTime;
        const auto hooked = hookList(fixedUpdates_, true);
        for (auto& r : *hooked)
            if (Component* c = r.get(); c && c->isActiveAndEnabled() && c->wasStarted()) c->onFixedUpdate();
        eachSubsystem([&](Subsystem& s) { s.fixedStep(*this, clock_.fixedDeltaTime); });
        clock_.inFixedStep = false;
    }
    clock_.deltaTime = frameDelta;
}

void Engine::runUpdates() {
    const auto hooked = hookList(updates_, false);
    for (auto& r : *hooked)
        if (Component* c = r.get(); c && c->isActiveAndEnabled() && c->wasStarted()) c->onUpdate();
}

void Engine::runEndOfFrame() {
    runDestroys(takeDue(destroys_, clock_.time));
    auto loads = std::move(loads_);
    loads_.clear();
    for (auto& l : loads) loadSceneNow(l.name, l.mode);
}

}  // namespace engine
