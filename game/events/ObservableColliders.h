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
};

class ObservableCollision : public IObservableColliderWithTag {
protected:
    void onCollisionEnter(const engine::Collision& c) override { handle(ColliderType::Enter, c); }
    void onCollisionExit(const engine::Collision& c) override { handle(ColliderType::Exit, c); }
    void onCollisionStay(const engine::Collision& c) override { handle(ColliderType::Stay, c); }

private:
    void handle(ColliderType phase, const engine::Collision& c);
};

class ObservableCollision2D : public IObservableColliderWithTag {
protected:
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
    void onTriggerEnter(engine::Collider& other) override { handle(ColliderType::Enter, other); }
    void onTriggerExit(engine::Collider& other) override { handle(ColliderType::Exit, other); }
    void onTriggerStay(engine::Collider& other) override { handle(ColliderType::Stay, other); }

private:
    void handle(ColliderType phase, engine::Collider& other);
};

class ObservableTrigger2D : public IObservableColliderWithTag {
protected:
    void onTriggerEnter2D(engine::Collider2D& other) override { handle(ColliderType::Enter, other); }
    void onTriggerExit2D(engine::Collider2D& other) override { handle(ColliderType::Exit, other); }
    void onTriggerStay2D(engine::Collider2D& other) override { handle(ColliderType::Stay, other); }

private:
    void handle(ColliderType phase, engine::Collider2D& other);
};

void registerObserverTypes();

}  // namespace game
