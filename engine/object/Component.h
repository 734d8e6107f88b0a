#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/object/Object.h"
#include "engine/time/Routine.h"

namespace engine {

class SceneObject;
struct Collision;
class Collider;
struct Collision2D;
class Collider2D;
class Component;

// Where components' routines run. The frame loop sits above objects and hands itself to each
// scene it makes (Scene::routineHost); a component reaches it through its object's scene.
class RoutineHost {
public:
    virtual void addRoutine(Component* owner, Routine::Handle h) = 0;
    virtual void stopRoutines(const Component* owner) = 0;

protected:
    ~RoutineHost() = default;
};

// A part of a scene object. The hooks run only while the object is in a scene (a template's
// components stay dormant), in this order: created, enabled, start, then frame and physics-step
// updates; disabled whenever it stops being enabled and active; destroyed once, at the end.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const { return *object_; }
    SceneObject* objectPtr() const { return object_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy of a scene.
    bool isActiveAndEnabled() const { return enabledState_; }
    bool wasCreated() const { return created_; }
    bool wasStarted() const { return started_; }

    // Runs `routine` now up to its first wait; it resumes on the frame loop and stops for good
    // when this component's object is deactivated or the component is destroyed. Ignored, like
    // any start on an inactive object, when the object is not active in a scene.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // Keeps a subscription alive exactly as long as this component.
    void keep(Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }

    // What the run's dump shows of this component beyond its type (a body's velocity, an
    // animator's state, a text's string); null shows nothing more.
    virtual nlohmann::json dumpState() const;

    // Counts every change that may alter which components are live or their order (a component
    // switching on or off, an object joining, leaving or moving in a hierarchy). The frame loop
    // reuses its list of live components for as long as the count stands.
    static std::uint64_t liveChanges() { return liveChanges_; }
    static void noteLiveChange() { ++liveChanges_; }

    // Contact notifications, called by the physics step on every component of both objects with
    // the other party: started, continuing (once per physics step), ended. Solid contacts bring
    // a Collision, trigger volumes the other collider. A hook left as it is here notes at its first
    // call that this component does not listen, and the physics call it no more: an override
    // must not call these.
    enum ContactHook : std::uint8_t {
        TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit,
        TriggerEnter2D, TriggerStay2D, TriggerExit2D, CollisionEnter2D, CollisionStay2D, CollisionExit2D
    };
    bool listensTo(ContactHook h) const { return !(ignoredHooks_ & (1u << h)); }
    std::uint16_t contactHooksHeard() const { return static_cast<std::uint16_t>(~ignoredHooks_); }
    virtual void onCollisionEnter(const Collision&) { ignoreHook(CollisionEnter); }
    virtual void onCollisionStay(const Collision&) { ignoreHook(CollisionStay); }
    virtual void onCollisionExit(const Collision&) { ignoreHook(CollisionExit); }
    virtual void onTriggerEnter(Collider&) { ignoreHook(TriggerEnter); }
    virtual void onTriggerStay(Collider&) { ignoreHook(TriggerStay); }
    virtual void onTriggerExit(Collider&) { ignoreHook(TriggerExit); }
    virtual void onCollisionEnter2D(const Collision2D&) { ignoreHook(CollisionEnter2D); }
    virtual void onCollisionStay2D(const Collision2D&) { ignoreHook(CollisionStay2D); }
    virtual void onCollisionExit2D(const Collision2D&) { ignoreHook(CollisionExit2D); }
    virtual void onTriggerEnter2D(Collider2D&) { ignoreHook(TriggerEnter2D); }
    virtual void onTriggerStay2D(Collider2D&) { ignoreHook(TriggerStay2D); }
    virtual void onTriggerExit2D(Collider2D&) { ignoreHook(TriggerExit2D); }

protected:
    // For a component that overrides a contact hook but heeds it only in some settings (an
    // observer of one phase): whether the physics call the hook at all.
    void setListening(ContactHook h, bool on) {
        ignoredHooks_ = static_cast<std::uint16_t>(on ? ignoredHooks_ & ~(1u << h) : ignoredHooks_ | (1u << h));
        noteLiveChange();  // the physics keep who listens while the live components stand
    }

    // For a component whose update has done all it ever will (a one-off set-up that waited for
    // something): the frame loop calls its onUpdate no more.
    void stopUpdates() {
        if (skipsUpdate_) return;
        skipsUpdate_ = true;
        ++frameHookSkips_;
    }

    virtual void onCreated() {}
    virtual void onEnabled() {}
    virtual void onStart() {}
    // Left as they are here, the frame hooks note at their first call that this component has
    // none, and the frame loop calls them no more (most components of a big scene have neither):
    // an override must not call these.
    virtual void onUpdate() { skipsUpdate_ = true; ++frameHookSkips_; }
    virtual void onFixedUpdate() { skipsFixedUpdate_ = true; ++frameHookSkips_; }
    virtual void onDisabled() {}
    virtual void onDestroyed() {}

private:
    friend class SceneObject;
    friend class Engine;
    friend class AssetDatabase;
    void sync();            // deliver created/enabled/disabled to match the current state
    void runStart();
    void runDestroy();      // disabled (if enabled), destroyed (if created)

    SceneObject* object_ = nullptr;
    // The host of the routines this component started, kept so that they can be stopped after
    // its object has left the scene; null while it has started none.
    RoutineHost* routines_ = nullptr;
    // The flags come last, so that a derived component's first fields share their cache line
    // (the compiler packs them into the tail after ignoredHooks_).
    std::vector<Subscription> subscriptions_;
    bool enabled_ = true;
    bool created_ = false;
    bool enabledState_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool destroyPending_ = false;
    bool skipsUpdate_ = false;       // onUpdate found not to be overridden
    bool skipsFixedUpdate_ = false;  // onFixedUpdate likewise
    static inline std::uint64_t frameHookSkips_ = 0;
    std::uint16_t ignoredHooks_ = 0;  // contact hooks found not to be overridden, one bit each
    void ignoreHook(ContactHook h) { ignoredHooks_ = static_cast<std::uint16_t>(ignoredHooks_ | (1u << h)); }
    static inline std::uint64_t liveChanges_ = 0;
};

}  // namespace engine
