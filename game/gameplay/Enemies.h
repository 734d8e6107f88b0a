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

// An enemy goes down once: bullets, blasts and hazards may all reach it, some of them in the
// same frame and again while it waits to be removed, and only the first counts.
class EnemyHealth : public engine::Component {
public:
    engine::Ref<engine::SharedFloat> timeToDisableAfterExplosion;
    // Invoked once, when the enemy goes down: the counting (enemies left, EnemyDown) hangs here.
    engine::CallbackList<> onDown;

    // The first call takes the enemy down (onDown) and destroys its object that many seconds of
    // game time from now; later calls do nothing.
    void DisableWithDelay();
    // The enemy fell out of the level: down (if it was not already) and removed at once.
    void LeaveLevel();
    bool isDown() const { return down_; }
    nlohmann::json dumpState() const override { return {{"down", down_}}; }

private:
    bool goDown();
    bool down_ = false;
};

// Decides the level's outcome from the bullets and enemies left, once per level. The last bullet
// does not fail the level while anything that can still take an enemy down is in play (a bullet
// in the air, a bomb on its fuse, a prop on its way, an enemy falling or going down): the failure
// waits for all of it to settle, and a level cleared meanwhile is complete.
class GameController : public Singleton<GameController> {
public:
    enum class Outcome { None, Completed, Failed };

    engine::Ref<engine::SharedInt> amountOfBullets;
    engine::Ref<engine::SharedInt> amountOfEnemies;
    engine::Ref<GameEvent> Failed;
    engine::Ref<GameEvent> Completed;

    void CountOfBullets();
    void CountOfEnemies();
    Outcome outcome() const { return outcome_; }
    bool failurePending() const { return outOfBullets_ && outcome_ == Outcome::None; }
    // Whether anything in the loaded scenes can still take an enemy down.
    static bool anythingStillInPlay();
    nlohmann::json dumpState() const override;

protected:
    void onUpdate() override;

private:
    void decide(Outcome o);
    Outcome outcome_ = Outcome::None;
    bool outOfBullets_ = false;
};

void registerEnemyTypes();

}  // namespace game
