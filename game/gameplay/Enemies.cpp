#include "game/gameplay/Enemies.h"

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Body.h"
#include "engine/render/Particles.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppLogs.h"
#include "game/gameplay/Props.h"
#include "game/gameplay/Shooting.h"

namespace game {

void EnemyMovement::onStart() {
    rig = object().getComponent<engine::Body>();
    anim = object().getComponent<EnemyAnimation>();
    engine::BlobShadow::addTo(object(), 0.7f);
}

void EnemyMovement::onUpdate() {
    if (!hasCalled) {
        if (!playing || !playing->Value()) return;
        Behavior();
        hasCalled = true;
    }
    stopUpdates();  // the behaviour runs once, from the first frame of play on
}

void EnemyMovement::Behavior() {
    if (movement == Movement::Walk) {
        startRoutine(Walk());
        return;
    }
    EnemyAnimation* a = anim.get();
    if (!a) return;
    if (posture == Posture::Sitting) a->Sit();
    else a->Idle();
}

engine::Vec3 EnemyMovement::axis() const {
    return direction == Direction::Horizontal ? object().right() : object().forward();
}

void EnemyMovement::setVelocity(const engine::Vec3& v) {
    if (engine::Body* b = rig.get()) b->setVelocity(v);
}

engine::Routine EnemyMovement::Walk() {
    auto speed = [this] { return speedToWalk ? speedToWalk->Value() : 0.0f; };
    auto trigger = [this](void (EnemyAnimation::*fn)()) {
        if (EnemyAnimation* a = anim.get()) (a->*fn)();
    };
    // One pass is walk, turn, walk back, turn; the next pass starts where this one ends, for as long
    // as the routine lives (it stops with the object). A loop rather than a fresh routine per pass:
    // the same cycle without a new coroutine frame each time.
    for (;;) {
        trigger(&EnemyAnimation::Walk);
        setVelocity(axis() * speed());
        co_await engine::WaitSeconds{timeToCycleWalk};
        setVelocity(engine::Vec3(0));
        trigger(&EnemyAnimation::Turn);
        co_await engine::WaitSeconds{TimeToTurnAround};
        trigger(&EnemyAnimation::Walk);
        setVelocity(-axis() * speed());
        co_await engine::WaitSeconds{timeToCycleWalk};
        setVelocity(engine::Vec3(0));
        trigger(&EnemyAnimation::Turn);
        co_await engine::WaitSeconds{TimeToTurnAround};
    }
}

void EnemyAnimation::ChooseSkinToAnimate() {
    engine::SceneObject* skins = Skins.get();
    if (!skins) return;
    for (std::size_t i = 0; i < skins->childCount(); ++i)
        if (engine::SceneObject* skin = skins->child(i); skin->activeSelf())
            anim = skin->getComponent<engine::Animator>();
}

void EnemyAnimation::trigger(const char* name) {
    if (engine::Animator* a = anim.get()) a->SetTrigger(name);
}

bool EnemyHealth::goDown() {
    if (down_) return false;
    down_ = true;
    onDown.invoke();
    return true;
}

void EnemyHealth::DisableWithDelay() {
    if (!goDown()) return;
    const float delay = timeToDisableAfterExplosion ? timeToDisableAfterExplosion->Value() : 0.0f;
    engine::destroy(&object(), delay);
}

void EnemyHealth::LeaveLevel() {
    goDown();
    engine::destroy(&object());
}

namespace {
// Below this vertical speed an enemy is falling (off a dropped trapdoor, into a pit) and may still
// land in a hazard or leave the level; standing and walking enemies never reach it.
constexpr float kFallingSpeed = -1.0f;

bool inPlay(const engine::SceneObject& o) {
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        const engine::Component* p = c.get();
        if (auto* b = dynamic_cast<const Bullet*>(p); b && b->canStillHit()) return true;
        if (auto* b = dynamic_cast<const Bomb*>(p); b && b->onFuse()) return true;
        if (auto* d = dynamic_cast<const ObjectDrop*>(p); d && d->dropping()) return true;
        if (auto* i = dynamic_cast<const Interactable*>(p); i && i->sliding()) return true;
        if (auto* h = dynamic_cast<const EnemyHealth*>(p)) {
            if (h->isDown()) return true;
            if (auto* body = o.getComponent<engine::Body>(); body && body->velocity().y < kFallingSpeed) return true;
        }
    }
    return false;
}
}  // namespace

bool GameController::anythingStillInPlay() {
    bool found = false;
    engine::Engine::current().forEachObject([&](engine::SceneObject& o) {
        if (!found && o.activeInHierarchy() && inPlay(o)) found = true;
    });
    return found;
}

void GameController::decide(Outcome o) {
    outcome_ = o;
    if (GameEvent* e = (o == Outcome::Failed ? Failed : Completed).get()) e->Raise();
}

void GameController::CountOfBullets() {
    if (!amountOfBullets || !amountOfEnemies || outcome_ != Outcome::None) return;
    // The failure itself waits for whatever the last bullet set going (onUpdate).
    if (amountOfBullets->Value() <= 0 && amountOfEnemies->Value() >= 1) outOfBullets_ = true;
}

void GameController::CountOfEnemies() {
    if (!amountOfEnemies || outcome_ != Outcome::None) return;
    if (amountOfEnemies->Value() <= 0) decide(Outcome::Completed);
}

void GameController::onUpdate() {
    if (!failurePending() || !amountOfEnemies) return;
    if (amountOfEnemies->Value() <= 0) return CountOfEnemies();
    if (!anythingStillInPlay()) decide(Outcome::Failed);
}

nlohmann::json GameController::dumpState() const {
    static const char* const names[] = {"none", "completed", "failed"};
    return {{"outcome", names[static_cast<int>(outcome_)]}, {"failurePending", failurePending()}};
}

void registerEnemyTypes() {
    engine::reflectEnum<EnemyMovement::Movement>("EnemyMovement.Movement", {{"Stand", 0}, {"Walk", 1}});
    engine::reflectEnum<EnemyMovement::Direction>("EnemyMovement.Direction", {{"Horizontal", 0}, {"Forward", 1}});
    engine::reflectEnum<EnemyMovement::Posture>("EnemyMovement.Posture", {{"Standing", 0}, {"Sitting", 1}});
    engine::reflect<EnemyMovement>("EnemyMovement")
        .base<engine::Component>()
        .field("speedToWalk", &EnemyMovement::speedToWalk).unit("world units per second")
        .tooltip("Walking speed, read at the start of every walking phase.")
        .field("timeToCycleWalk", &EnemyMovement::timeToCycleWalk).atLeast(0).unit("seconds")
        .tooltip("Length of one walking phase.")
        .field("playing", &EnemyMovement::playing).tooltip("The behaviour starts on the first frame this reads true.")
        .field("TimeToTurnAround", &EnemyMovement::TimeToTurnAround).atLeast(0).unit("seconds")
        .tooltip("Length of one turning pause.")
        .field("movement", &EnemyMovement::movement).tooltip("Stand or Walk.")
        .field("direction", &EnemyMovement::direction).tooltip("Walking axis: the enemy's own right (Horizontal) or forward axis.")
        .field("posture", &EnemyMovement::posture).tooltip("Pose of a standing enemy.")
        .method("Behavior", &EnemyMovement::Behavior);
    engine::reflect<EnemyAnimation>("EnemyAnimation")
        .base<engine::Component>()
        .field("Skins", &EnemyAnimation::Skins)
        .tooltip("Parent of the alternative skins; the last active child's animator is played.")
        .method("Walk", &EnemyAnimation::Walk)
        .method("Idle", &EnemyAnimation::Idle)
        .method("Turn", &EnemyAnimation::Turn)
        .method("Sit", &EnemyAnimation::Sit);
    engine::reflect<EnemyHealth>("EnemyHealth")
        .base<engine::Component>()
        .field("timeToDisableAfterExplosion", &EnemyHealth::timeToDisableAfterExplosion).unit("seconds")
        .tooltip("Time between the explosion and the enemy's removal.")
        .field("onDown", &EnemyHealth::onDown)
        .tooltip("Invoked once, when the enemy first goes down (hit, blast, hazard or a fall out of the level).")
        .method("DisableWithDelay", &EnemyHealth::DisableWithDelay);
    engine::reflect<GameController>("GameController")
        .base<engine::Component>()
        .field("amountOfBullets", &GameController::amountOfBullets).tooltip("Bullets left (the gun's counter).")
        .field("amountOfEnemies", &GameController::amountOfEnemies).tooltip("Enemies left.")
        .field("Failed", &GameController::Failed).tooltip("Raised once no bullet is left and nothing in play can take the remaining enemies down.")
        .field("Completed", &GameController::Completed).tooltip("Raised when no enemy is left, unless the level has failed already.")
        .method("CountOfBullets", &GameController::CountOfBullets)
        .method("CountOfEnemies", &GameController::CountOfEnemies);
}

}  // namespace game
