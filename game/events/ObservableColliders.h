#pragma once
#include <string>

#include "engine/data/Reflection.h"
#include "engine/object/Component.h"

namespace engine {
class Collider;
class Collider2D;
}  // namespace engine

namespace game {

// Turns the physics contacts of its object into a callback list, for one contact phase and for
// other parties carrying one exact tag, so props and enemies react to bullets without code.
class IObservableColliderWithTag : public engine::Component {
public:
    enum class ColliderType : std::int32_t { Enter = 0, Exit = 1, Stay = 2 };

    std::string tagToCheck;
    ColliderType collidedType = ColliderType::Enter;
    engine::CallbackList<engine::SceneObject*> onEvent;
    engine::CallbackList<engine::SceneObject*> onEventDelay;

protected:
    // True when this notification's phase and the other party's tag are the ones observed.
    bool matches(ColliderType phase, const engine::SceneObject& other) const;
    // Tells the physics to call only the hook of the observed phase: an enemy resting on the
    // floor then costs no "stay" call per step when it observes "enter". Done when the observer
    // switches on and again at its start, so a phase set in code right after adding it holds too;
    // a phase changed later is not seen.
    void listenTo(engine::Component::ContactHook enter, engine::Component::ContactHook stay,
                  engine::Component::ContactHook exit) {
        setListening(enter, collidedType == ColliderType::Enter);
        setListening(stay, collidedType == ColliderType::Stay);
        setListening(exit, collidedType == ColliderType::Exit);
    }
};

class ObservableCollision : public IObservableColliderWithTag {
protected:
    void onEnabled() override { listenTo(CollisionEnter, CollisionStay, CollisionExit); }
    void onStart() override { listenTo(CollisionEnter, CollisionStay, CollisionExit); }
    void onCollisionEnter(const engine::Collision& c) override { handle(ColliderType::Enter, c); }
    void onCollisionExit(const engine::Collision& c) override { handle(ColliderType::Exit, c); }
    void onCollisionStay(const engine::Collision& c) override { handle(ColliderType::Stay, c); }

private:
    void handle(ColliderType phase, const engine::Collision& c);
};

class ObservableCollision2D : public IObservableColliderWithTag {
protected:
    void onEnabled() override { listenTo(CollisionEnter2D, CollisionStay2D, CollisionExit2D); }
    void onStart() override { listenTo(CollisionEnter2D, CollisionStay2D, CollisionExit2D); }
    void onCollisionEnter2D(const engine::Collision2D& c) override { handle(ColliderType::Enter, c); }
    void onCollisionExit2D(const engine::Collision2D& c) override { handle(ColliderType::Exit, c); }
    void onCollisionStay2D(const engine::Collision2D& c) override { handle(ColliderType::Stay, c); }

private:
    void handle(ColliderType phase, const engine::Collision2D& c);
};

class ObservableTrigger : public IObservableColliderWithTag {
public:
    bool WithDelayedResponse = false;
    int millisecondsDelay = 0;

protected:
    void onEnabled() override { listenTo(TriggerEnter, TriggerStay, TriggerExit); }
    void onStart() override { listenTo(TriggerEnter, TriggerStay, TriggerExit); }
    void onTriggerEnter(engine::Collider& other) override { handle(ColliderType::Enter, other); }
    void onTriggerExit(engine::Collider& other) override { handle(ColliderType::Exit, other); }
    void onTriggerStay(engine::Collider& other) override { handle(ColliderType::Stay, other); }

private:
    void handle(ColliderType phase, engine::Collider& other);
};

class ObservableTrigger2D : public IObservableColliderWithTag {
protected:
    void onEnabled() override { listenTo(TriggerEnter2D, TriggerStay2D, TriggerExit2D); }
    void onStart() override { listenTo(TriggerEnter2D, TriggerStay2D, TriggerExit2D); }
    void onTriggerEnter2D(engine::Collider2D& other) override { handle(ColliderType::Enter, other); }
    void onTriggerExit2D(engine::Collider2D& other) override { handle(ColliderType::Exit, other); }
    void onTriggerStay2D(engine::Collider2D& other) override { handle(ColliderType::Stay, other); }

private:
    void handle(ColliderType phase, engine::Collider2D& other);
};

void registerObserverTypes();

}  // namespace game
