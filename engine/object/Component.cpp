/*
 * Drives a component's life by comparing what its hooks were last told (created_, enabledState_)
 * with what its object and enabled_ now call for. sync delivers the difference, so repeating it
 * with nothing changed calls no hook; after runDestroy, sync and startRoutine do nothing.
 */
#include "engine/object/Component.h"

#include <nlohmann/json.hpp>

#include "engine/core/Error.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneObject.h"

namespace engine {

Component::~Component() = default;

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    sync();
}

void Component::sync() {
    if (destroyed_ || !object_) return;
    auto live = [this] { return object_->scene_ != nullptr && object_->activeInHierarchy_; };
    if (live() && !created_) {
        created_ = true;
        onCreated();
        if (destroyed_) return;
    }
    // Read again: the created hook may have switched the object off.
    const bool shouldBeEnabled = live() && enabled_ && created_;
    if (shouldBeEnabled && !enabledState_) {
        // Set before the hook, so a sync made from inside onEnabled does not call it again.
        enabledState_ = true;
        noteLiveChange();
        onEnabled();
    } else if (!shouldBeEnabled && enabledState_) {
        enabledState_ = false;
        noteLiveChange();
        onDisabled();
    }
    // Switching off only the component leaves its routines running; the object going inactive
    // stops them.
    if (!live()) stopAllRoutines();
}

void Component::runStart() {
    if (started_) return;
    started_ = true;
    onStart();
}

void Component::runDestroy() {
    if (destroyed_) return;
    if (enabledState_) {
        enabledState_ = false;
        onDisabled();
    }
    stopAllRoutines();
    // Set before onDestroyed, so that hook can no longer start a routine or bring the component
    // back.
    destroyed_ = true;
    if (created_) onDestroyed();
    subscriptions_.clear();
}

void Component::startRoutine(Routine routine) {
    if (!object_ || !object_->scene_ || !object_->activeInHierarchy_ || destroyed_) return;
    RoutineHost* host = object_->scene_->routineHost();
    if (!host) throw Error("object \"" + object_->name() + "\" is in a scene that runs no routines");
    // Kept before the routine is added, so that the routine can already be stopped during its
    // first run.
    routines_ = host;
    host->addRoutine(this, routine.release());
}

void Component::stopAllRoutines() {
    // Most components never start one: taking a big scene down would otherwise look through
    // every routine once per component.
    if (routines_) routines_->stopRoutines(this);
}

}  // namespace engine

namespace engine {
nlohmann::json Component::dumpState() const { return nullptr; }
}  // namespace engine
