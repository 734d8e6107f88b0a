/*
 * Picks the virtual camera that drives the scene's cameras and lays shakes over the resulting
 * pose. Components put themselves on the subsystem's lists when enabled and leave them when
 * disabled, and a shake request is stored with its start time. Once per lateUpdate the subsystem
 * drops finished shakes, sums the rest, copies the live virtual camera's pose and field of view to
 * each active camera, then adds the sum along that camera's own axes. The offset last added is
 * remembered on the camera so it can be taken off again.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/data/Reflection.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {
// Null when no engine exists, so each caller checks before using it.
CameraSubsystem* rig() { return Engine::exists() ? Engine::current().subsystem<CameraSubsystem>() : nullptr; }

template <class T>
void addOnce(std::vector<Ref<T>>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
}
template <class T>
void removeWithStale(std::vector<Ref<T>>& list, T* item) {
    std::erase_if(list, [item](const Ref<T>& r) { return r.get() == item || !r; });
}
}  // namespace

nlohmann::json VirtualCamera::dumpState() const { return {{"priority", Priority}, {"fieldOfView", fieldOfView}}; }

void VirtualCamera::onEnabled() {
    if (auto* r = rig()) {
        // A new number is drawn on every enable, so switching a camera off and on makes it the
        // newest among equal priorities.
        enabledOrder_ = r->nextOrder();
        r->add(this);
    }
}

void VirtualCamera::onDisabled() {
    if (auto* r = rig()) r->remove(this);
}

void Camera::follow(VirtualCamera* v) {
    following_ = v;
    if (!v) return;
    object().setPosition(v->object().position());
    object().setRotation(v->object().rotation());
    // The old offset went with the overwritten position; keeping it here would make setShakeOffset
    // subtract it a second time.
    shakeOffset_ = Vec3(0);  // a fresh pose carries no offset
    fieldOfView = v->fieldOfView;
}

// lateUpdate doesn't call follow when nothing is live, so "following" can still name the last
// camera taken.
nlohmann::json Camera::dumpState() const {
    VirtualCamera* v = following_.get();
    return {{"following", v ? nlohmann::json(v->object().path()) : nlohmann::json(nullptr)}, {"fieldOfView", fieldOfView}};
}

void Camera::setShakeOffset(const Vec3& offset) {
    // Swaps the old offset for the new one, so offsets don't build up: at x = 5.2 with 0.2
    // applied, a new offset of 0.1 gives 5.1.
    object().setPosition(object().position() - shakeOffset_ + offset);
    shakeOffset_ = offset;
}

namespace {
// splitmix32: a few well-spread numbers from one seed, independent of the game's shared random
// generator, whose draws a shake must not shift.
float unitFrom(std::uint32_t& state) {
    std::uint32_t z = (state += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    return static_cast<float>(z) / 4294967296.0f;
}
}  // namespace

Vec2 Shake::at(double t) const {
    if (t < 0 || over(t)) return Vec2(0);
    // Restarting from the seed on each call gives every frame the same frequencies and phases, so
    // the shake needs no stored state.
    std::uint32_t state = seed;
    const float envelope = amplitude * static_cast<float>(std::exp(-decay * t));
    Vec2 out(0);
    for (int axis = 0; axis < 2; ++axis)
        for (int k = 0; k < 2; ++k) {
            // The factor runs from 0.6 to 1.4, so a frequency of 18 gives sines between 10.8 and
            // 25.2 hertz. Changing the order of the draws changes the shake a seed produces.
            const float f = frequency * (0.6f + 0.8f * unitFrom(state));
            const float phase = 6.2831853f * unitFrom(state);
            // Half weight on each of the two sines keeps an axis within the envelope.
            out[axis] += 0.5f * std::sin(6.2831853f * f * static_cast<float>(t) + phase);
        }
    return out * envelope;
}

// With amplitude 0.2 and decay 6 the envelope falls below 1e-4 after about 1.27 seconds.
bool Shake::over(double t) const { return amplitude <= 0 || amplitude * std::exp(-decay * t) < 1e-4; }

void CameraShake::Shake() {
    // The start comes from the same unscaled clock lateUpdate reads; a negative seed wraps modulo
    // 2^32.
    if (auto* r = rig()) r->shake({amplitude, decay, frequency, static_cast<std::uint32_t>(seed), Engine::current().clock().unscaledTime});
}

void CameraSubsystem::shake(Shake s) { shakes_.push_back(s); }

Vec2 CameraSubsystem::shakeOffset(double now) const {
    Vec2 sum(0);
    for (const Shake& s : shakes_) sum += s.at(now - s.startedAt);
    return sum;
}

nlohmann::json CameraSubsystem::dump() const {
    if (shakes_.empty()) return nullptr;
    return {{"shakes", shakes_.size()}};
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
        // Priority 10 enabled third beats priority 10 enabled first, but loses to any 11.
        if (!best || v->Priority > best->Priority ||
            (v->Priority == best->Priority && v->enabledOrder() > best->enabledOrder()))
            best = v;
    }
    return best;
}

void CameraSubsystem::lateUpdate(Engine& engine) {
    const double now = engine.clock().unscaledTime;
    std::erase_if(shakes_, [now](const Shake& s) { return s.over(now - s.startedAt); });
    const Vec2 shake = shakeOffset(now);
    VirtualCamera* v = live();
    for (auto& r : cameras_) {
        Camera* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        // Following sets the pose afresh; without a camera to follow, last frame's offset comes off.
        if (v) c->follow(v);
        // A leftover offset must still get through when the sum is zero, or the camera would stay
        // displaced after the last shake.
        if (v || c->shakeOffset() != Vec3(0) || shake != Vec2(0)) {
            const SceneObject& o = c->object();
            c->setShakeOffset(o.right() * shake.x + o.up() * shake.y);
        }
    }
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
    reflect<CameraShake>("CameraShake")
        .base<Component>()
        .field("amplitude", &CameraShake::amplitude).atLeast(0).unit("world units")
        .tooltip("How far the camera is thrown at the start of the shake.")
        .field("decay", &CameraShake::decay).atLeast(0).unit("per second, real time")
        .tooltip("How fast the shake dies away: the offset scales as exp(-decay t).")
        .field("frequency", &CameraShake::frequency).atLeast(0).unit("hertz")
        .tooltip("Around which the shake's sines are spread.")
        .field("seed", &CameraShake::seed)
        .tooltip("The same seed shakes the same way every time.")
        .method("Shake", &CameraShake::Shake);
    Subsystems::add("camera", 10, [] { return std::make_unique<CameraSubsystem>(); });
}

}  // namespace engine
