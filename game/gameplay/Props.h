#pragma once
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/time/Routine.h"
#include "engine/vars/SharedVariable.h"

namespace game {

// Explodes once, `timeToExplode` seconds after the first ExplodeObject: pushes every body in
// reach away and sets off the removal of the "enemy"-tagged ones.
class Bomb : public engine::Component {
public:
    float radiusOfExplosion = 5;
    float timeToExplode = 1;
    float powerOfExplosion = 500;

    void ExplodeObject();
    bool exploded() const { return hasCalledExplosion; }
    // Set off and still waiting to blow: the blast may yet take enemies down.
    bool onFuse() const { return hasCalledExplosion && blasts_ == 0; }
    nlohmann::json dumpState() const override;

protected:
    void onStart() override;

private:
    engine::Routine Explode();
    bool hasCalledExplosion = false;
    int blasts_ = 0;  // for the dump: how many times the blast itself ran
};

// A switch for bullets: a bullet entering its trigger volume sets its interactable sliding.
class Button : public engine::Component {
public:
    engine::Ref<engine::SceneObject> interactable;
    // Invoked when a bullet sets the interactable off (its click, its haptic).
    engine::CallbackList<> onPressed;

protected:
    void onTriggerEnter(engine::Collider& other) override;
};

// Slides `amountToDeslocate` along one world axis in one second of game time once told to.
class Interactable : public engine::Component {
public:
    enum class Direction : std::int32_t { up = 0, down = 1, left = 2, right = 3, forward = 4, back = 5 };
    float amountToDeslocate = 1;
    Direction moveDirection = Direction::up;

    void SetMoveDirection();
    void Interact() { moveable = true; }
    bool sliding() const { return moveable; }
    const engine::Vec3& endPoint() const { return finalPosition; }

protected:
    void onStart() override { SetMoveDirection(); }
    void onUpdate() override;

private:
    engine::Vec3 finalPosition{0};
    bool moveable = false;
};

// Sinks by `dropDistance` at `dropSpeed` once told to.
class ObjectDrop : public engine::Component {
public:
    engine::Ref<engine::SharedFloat> dropDistance;
    engine::Ref<engine::SharedFloat> dropSpeed;

    void Drop() { fallable = true; }
    bool dropping() const { return fallable; }

protected:
    void onStart() override;
    void onUpdate() override { DropObject(); }

private:
    void DropObject();
    engine::Vec3 finalPosition{0};
    bool fallable = false;
};

// Drives its object 0.5 units along its own forward axis every physics step while play is on.
// On a dynamic body the move is the body's velocity along that axis, so walls and floors stop it
// and gravity still acts; it stops when play goes off. Without a dynamic body the object is moved
// by its transform.
class MoveFoward : public engine::Component {
public:
    static constexpr float kStep = 0.5f;  // world units per physics step
    engine::Ref<engine::SharedBool> IsPlaying;

protected:
    void onFixedUpdate() override;

private:
    bool driving_ = false;
};

void registerPropTypes();

}  // namespace game
