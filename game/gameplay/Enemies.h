#pragma once
#include "engine/animation/Animator.h"
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/time/Routine.h"
#include "engine/vars/SharedVariable.h"
#include "game/app/Singleton.h"
#include "game/events/GameEvent.h"

namespace engine {
class Body;
}

namespace game {

class EnemyAnimation;

// Starts the enemy's behaviour on the first frame play is on: standing (idle or seated) or
// walking back and forth along one of its own axes on its rigid body.
class EnemyMovement : public engine::Component {
public:
    enum class Movement : std::int32_t { Stand = 0, Walk = 1 };
    enum class Direction : std::int32_t { Horizontal = 0, Forward = 1 };
    enum class Posture : std::int32_t { Standing = 0, Sitting = 1 };

    engine::Ref<engine::SharedFloat> speedToWalk;
    float timeToCycleWalk = 1;
    engine::Ref<engine::SharedBool> playing;
    float TimeToTurnAround = 1;
    Movement movement = Movement::Stand;
    Direction direction = Direction::Horizontal;
    Posture posture = Posture::Standing;

    void Behavior();
    bool hasStarted() const { return hasCalled; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    engine::Routine Walk();
    void setVelocity(const engine::Vec3& v);
    engine::Vec3 axis() const;

    engine::Ref<engine::Body> rig;
    bool hasCalled = false;
    engine::Ref<EnemyAnimation> anim;
};

// Picks the visible skin's animator and fires the behaviour's triggers on it.
class EnemyAnimation : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Skins;

    void Walk() { trigger("Walk"); }
    void Idle() { trigger("Idle"); }
    void Turn() { trigger("Turn"); }
    void Sit() { trigger("Sit"); }
    engine::Animator* animator() const { return anim.get(); }

protected:
    void onStart() override { ChooseSkinToAnimate(); }

private:
    void ChooseSkinToAnimate();
    void trigger(const char* name);
    engine::Ref<engine::Animator> anim;
};

class EnemyHealth : public engine::Component {
public:
    engine::Ref<engine::SharedFloat> timeToDisableAfterExplosion;
    // Destroys the enemy's object that many seconds of game time from now.
    void DisableWithDelay();
};

// Decides the level's outcome from the bullets and enemies left.
class GameController : public Singleton<GameController> {
public:
    engine::Ref<engine::SharedInt> amountOfBullets;
    engine::Ref<engine::SharedInt> amountOfEnemies;
    engine::Ref<GameEvent> Failed;
    engine::Ref<GameEvent> Completed;

    void CountOfBullets();
    void CountOfEnemies();
};

void registerEnemyTypes();

}  // namespace game
