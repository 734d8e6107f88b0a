#pragma once
#include "engine/animation/Animator.h"
#include "engine/data/Reflection.h"
#include "engine/object/Component.h"
#include "engine/time/Routine.h"
#include "engine/time/TimeScaleMoment.h"
#include "engine/vars/SharedVariable.h"
#include "game/app/Singleton.h"
#include "game/events/GameEvent.h"

namespace engine {
class Body;
class Drawable;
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

// The colours of a figure's drawables as they were, and a tint of them toward white (a hit's
// flash) or toward clear (a fade), always from those colours.
class Tint {
public:
    void capture(const engine::SceneObject& root);
    // `flash` from 0 (own colour) to 1 (white); `alpha` scales the own opacity.
    void apply(float flash, float alpha = 1) const;
    bool empty() const { return parts_.empty(); }

private:
    std::vector<std::pair<engine::Ref<engine::Drawable>, engine::Color>> parts_;
};

// What knocked an enemy: a push at a point (a bullet), or a blast by the engine's explosion rule.
struct Impact {
    enum class Kind { None, Push, Blast } kind = Kind::None;
    engine::Vec3 impulse{0};  // newton-seconds (Push)
    engine::Vec3 point{0};    // world point of the push, or the blast's centre
    float power = 0;          // newton-seconds at the blast's centre (Blast)
    float radius = 0;
    float upwards = 0;
};

// The body a downed enemy falls as: its figure (the enemy's children) on a free-turning body of
// its own, pushed once by what took the enemy down, flashing as it goes; it fades out once it has
// landed and lain still and the enemy's down time has passed, and is removed after the fade.
// The enemy itself goes as before; this body carries no tag and no observer, so nothing counts it
// or hits it again, and the aim ray passes through it.
class EnemyFall : public engine::Component {
public:
    static constexpr float kFlashSeconds = 0.15f;
    static constexpr float kLongestFall = 3.5f;   // seconds: off an edge, it fades in the air
    static constexpr float kOverTheEdge = 1.2f;   // seconds: still in the air, it went over an edge
    static constexpr float kStillSpeed = 0.3f;    // world units per second
    static constexpr float kStillTurn = 0.6f;     // radians per second
    static constexpr float kStillSeconds = 0.25f;

    float downTime = 1;
    float fadeTime = 0.4f;
    engine::CallbackList<> onLanded;

    void knock(const Impact& k) { knock_ = k, pushed_ = false; }
    void setTint(Tint t) { tint_ = std::move(t); }
    // Landed and lying still (or fading): it can no longer knock anything over.
    bool settled() const { return settled_; }
    bool landed() const { return landed_; }
    // Down for the player: landed, lying still, or gone over an edge.
    bool down() const { return landed_ || settled_ || age_ >= kOverTheEdge; }
    nlohmann::json dumpState() const override;

protected:
    void onUpdate() override;

private:
    void push(engine::Body& body);
    Impact knock_;
    Tint tint_;
    double age_ = 0, stillFor_ = 0, fadeFor_ = -1;
    float lastVy_ = 0;
    bool pushed_ = false, landed_ = false, settled_ = false;
};

// An enemy goes down once: bullets, blasts and hazards may all reach it, some of them in the
// same frame and again while it waits to be removed, and only the first counts. Going down, it
// hands its figure to a falling body (EnemyFall) that shows the fall; the enemy object itself is
// removed `timeToDisableAfterExplosion` seconds later, as before.
class EnemyHealth : public engine::Component {
public:
    static constexpr float kFlinchDegrees = 14;
    static constexpr float kFlinchSeconds = 0.25f;
    // A bullet aimed at the middle would push a standing figure straight back; a hit reads as
    // one to the chest, at least this far above the centre (a share of the half height).
    static constexpr float kChestShare = 0.45f;
    // How much of the push turns sideways, per unit of push along the shot.
    static constexpr float kSideShare = 0.8f;

    engine::Ref<engine::SharedFloat> timeToDisableAfterExplosion;
    // Invoked once, when the enemy goes down: the counting (enemies left, EnemyDown) hangs here.
    engine::CallbackList<> onDown;
    // Invoked once, when the fallen body first lands (its sound).
    engine::CallbackList<> onLanded;
    float downTime = 1;      // seconds the fallen figure lies in view before it fades
    float fadeTime = 0.4f;   // seconds of the fade

    // The first call takes the enemy down (onDown) and destroys its object that many seconds of
    // game time from now; later calls do nothing.
    void DisableWithDelay();
    // The enemy fell out of the level: down (if it was not already) and removed at once.
    void LeaveLevel();
    // A hit by `by` (a bullet: its impulse along its flight, at where it is): the enemy flashes,
    // and the push waits for what the hit does next. Taken down in the same list of calls (or
    // already down), it falls with that push; still standing a frame later, it flinches.
    void Knock(engine::SceneObject* by);
    // From code: a push of `impulse` newton-seconds at `point`, or a blast.
    void knock(const Impact& k);
    bool isDown() const { return down_; }
    EnemyFall* fall() const { return fall_.get(); }
    nlohmann::json dumpState() const override { return {{"down", down_}}; }

private:
    bool goDown(bool fall);
    void fallDown();
    engine::Routine Flinch(int serial);
    engine::SceneObject* figure() const;
    bool down_ = false;
    Impact knock_;
    Tint tint_;
    engine::Ref<EnemyFall> fall_;
    int flinch_ = 0;  // the latest flinch; an older one stops
    bool flinchedFrom_ = false;
    engine::Vec3 flinchAxis_{1, 0, 0};
    engine::Quat figureRest_{1, 0, 0, 0};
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
    // The last enemy's fall in slow motion: the time scale, real seconds held, real seconds back.
    static constexpr double kSlowScale = 0.3, kSlowHold = 0.6, kSlowRecover = 0.3;
    // Game seconds between the last fall coming to rest and Completed.
    float completeDelay = 1;
    // Invoked when the last enemy goes down (its haptic), before the slow motion starts.
    engine::CallbackList<> onLastEnemyDown;
    // Called the moment the level is won, before the last enemy's fall and the panel: what a win
    // stores belongs here, so that a player who leaves during the fall keeps it.
    engine::CallbackList<> onWon;

    Outcome outcome() const { return outcome_; }
    bool failurePending() const { return outOfBullets_ && outcome_ == Outcome::None; }
    // Won, with Completed held back until the last fall has come to rest.
    bool completePending() const { return completePending_; }
    // A fallen body somewhere has not yet hit the ground.
    static bool anyoneFalling();
    // Whether anything in the loaded scenes can still take an enemy down.
    static bool anythingStillInPlay();
    nlohmann::json dumpState() const override;

protected:
    void onUpdate() override;
    void onDisabled() override;

private:
    void decide(Outcome o);
    void raise(Outcome o);
    Outcome outcome_ = Outcome::None;
    bool outOfBullets_ = false;
    bool completePending_ = false;
    double restSince_ = -1;  // game time since when nothing has been falling
    engine::TimeScaleMoment slowMotion_;
};

void registerEnemyTypes();

}  // namespace game
