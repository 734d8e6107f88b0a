/*
 * Picks one virtual camera each frame and copies its pose and field of view onto the active
 * cameras. Enabling a component enters it in the subsystem's lists and disabling takes it out;
 * lateUpdate() then asks live() for the winner and passes it to follow(). List entries can turn
 * null when their object goes away, so every walk over a list tests them first.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <memory>

#include "engine/data/Reflection.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {
// The exists() test has to come first, as current() is asked for only once there is an engine.
// Callers must handle the null result.
CameraSubsystem* rig() { return Engine::exists() ? Engine::current().subsystem<CameraSubsystem>() : nullptr; }

template <class T>
void addOnce(std::vector<Ref<T>>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
}
template <class T>
void removeWithStale(std::vector<Ref<T>>& list, T* item) {
    // Dead entries go out together with the item. Between removals they stay in the list.
    std::erase_if(list, [item](const Ref<T>& r) { return r.get() == item || !r; });
}
}  // namespace

nlohmann::json VirtualCamera::dumpState() const { return {{"priority", Priority}, {"fieldOfView", fieldOfView}}; }

void VirtualCamera::onEnabled() {
    if (auto* r = rig()) {
        // A fresh number on every enabling breaks ties in live(): with A at 1 and B at 2 and equal
        // priority B wins, but switching A off and on gives it 3 and A wins.
        enabledOrder_ = r->nextOrder();
        r->add(this);
    }
}

void VirtualCamera::onDisabled() {
    if (auto* r = rig()) r->remove(this);
}

void Camera::follow(VirtualCamera* v) {
    // Stored before the null test, so follow(nullptr) clears the link yet leaves pose and field of
    // view as they were.
    following_ = v;
    if (!v) return;
    object().setPosition(v->object().position());
    object().setRotation(v->object().rotation());
    fieldOfView = v->fieldOfView;
}

nlohmann::json Camera::dumpState() const {
    VirtualCamera* v = following_.get();
    // Both arms are wrapped in json because the conditional operator needs one common type.
    return {{"following", v ? nlohmann::json(v->object().path()) : nlohmann::json(nullptr)}, {"fieldOfView", fieldOfView}};
}

void Camera::onEnabled() {
    if (auto* r = rig()) r->add(this);
}

void Camera::onDisabled() {
    if (auto* r = rig()) r->remove(this);
}

void CameraSubsystem::add(VirtualCamera* v) { addOnce(virtuals_, v); }
void CameraSubsystem::remove(VirtualCamera* v) { removeWithStale(virtuals_, v); }
void CameraSubsystem::add(Camera* c) { addOnce(cameras_, c); }
void CameraSubsystem::remove(Camera* c) { removeWithStale(cameras_, c); }

VirtualCamera* CameraSubsystem::live() const {
    VirtualCamera* best = nullptr;
    for (auto& r : virtuals_) {
        VirtualCamera* v = r.get();
        if (!v || !v->isActiveAndEnabled()) continue;
        if (!best || v->Priority > best->Priority ||
            (v->Priority == best->Priority && v->enabledOrder() > best->enabledOrder()))
            best = v;
    }
    return best;
}

void CameraSubsystem::lateUpdate(Engine&) {
    VirtualCamera* v = live();
    if (!v) return;
    for (auto& r : cameras_)
        if (Camera* c = r.get(); c && c->isActiveAndEnabled()) c->follow(v);
}

void registerCameraTypes() {
    reflect<VirtualCamera>("VirtualCamera")
        .base<Component>()
        .field("priority", &VirtualCamera::Priority)
        .tooltip("The enabled virtual camera with the highest priority is the one the main camera takes.")
        .field("fieldOfView", &VirtualCamera::fieldOfView).unit("degrees, vertical")
        .tooltip("Field of view the main camera takes from this one.")
        .method("SetPriority", &VirtualCamera::SetPriority);
    reflect<Camera>("Camera")
        .base<Component>()
        .field("fieldOfView", &Camera::fieldOfView).unit("degrees, vertical")
        .tooltip("Field of view until a virtual camera sets it.");
    Subsystems::add("camera", 10, [] { return std::make_unique<CameraSubsystem>(); });
}

}  // namespace engine
