#include "game/gameplay/Enemies.h"

#include <algorithm>
#include <cmath>

#include "engine/object/SceneObject.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/render/Drawable.h"
#include "engine/render/Particles.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "game/app/AppLogs.h"
#include "game/gameplay/Props.h"
#include "game/gameplay/Shooting.h"

namespace game {

void EnemyMovement::onStart() {
    rig = object().getComponent<engine::Body>();
    anim = object().getComponent<EnemyAnimation>();
    engine::BlobShadow::addTo(object(), 0.7f);
}

// While playing is unset or false this returns early and tries again on the next update. Once
// Behavior has run, updates are switched off, so turning play off later does not stop a walk that
// has begun.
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
    // Read again for each walking phase, so a changed speed applies from the next phase on. A
    // missing variable gives 0: the enemy then animates without moving.
    auto speed = [this] { return speedToWalk ? speedToWalk->Value() : 0.0f; };
    auto trigger = [this](void (EnemyAnimation::*fn)()) {
        if (EnemyAnimation* a = anim.get()) (a->*fn)();
    };
    // One pass is walk, turn, walk back, turn; the next pass starts where this one ends, for as long
    // as the routine lives (it stops with the object). A loop rather than a fresh routine per pass:
    // the same cycle without a new coroutine frame each time.
    for (;;) {
        // With speed 2, a cycle of 3 s and a turn of 1 s, the enemy covers 6 units by 3 s, stands
        // until 4 s, is back by 7 s and starts over at 8 s. The velocity is set once per phase,
        // not per frame, so these figures hold only if nothing else changes the body's motion.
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
    // There is no break, so a later active child replaces an earlier one; if that child has no
    // animator, the reference ends up empty and triggers do nothing.
    for (std::size_t i = 0; i < skins->childCount(); ++i)
        if (engine::SceneObject* skin = skins->child(i); skin->activeSelf())
            anim = skin->getComponent<engine::Animator>();
}

void EnemyAnimation::trigger(const char* name) {
    if (engine::Animator* a = anim.get()) a->SetTrigger(name);
}

void Tint::capture(const engine::SceneObject& root) {
    parts_.clear();
    for (engine::Drawable* d : root.getComponentsInChildren<engine::Drawable>(true)) parts_.emplace_back(d, d->color);
}

void Tint::apply(float flash, float alpha) const {
    flash = std::clamp(flash, 0.0f, 1.0f);
    for (const auto& [ref, c] : parts_)
        if (engine::Drawable* d = ref.get())
            d->color = {c.r + (1 - c.r) * flash, c.g + (1 - c.g) * flash, c.b + (1 - c.b) * flash, c.a * alpha};
}

namespace {
// A bullet pushes a figure of 60 kg off its feet at about 2.5 units per second.
constexpr float kDefaultImpulse = 150;  // newton-seconds
// A blast turns what it throws as well: this much impulse off the centre, either way of it.
constexpr float kBlastTumble = 30;  // newton-seconds
// A lying capsule rolls on and on; a fallen figure comes to rest within a few body lengths.
constexpr float kFallenDrag = 1.0f;  // per second
// With nothing to say which way (a hazard, a call from a list), a figure tips away from the view.
constexpr float kTipImpulse = 40;  // newton-seconds

engine::Collider* solidCollider(const engine::SceneObject& o) {
    for (engine::Collider* c : o.getComponents<engine::Collider>())
        if (c->enabled() && !c->isTrigger) return c;
    return nullptr;
}
}  // namespace

void EnemyFall::push(engine::Body& body) {
    pushed_ = true;
    const engine::Vec3 at = object().position();
    switch (knock_.kind) {
        case Impact::Kind::Push: body.addForceAtPosition(knock_.impulse, knock_.point, engine::ForceMode::Impulse); break;
        case Impact::Kind::Blast: {
            body.addExplosionForce(knock_.power, knock_.point, knock_.radius, knock_.upwards, engine::ForceMode::Impulse);
            engine::Vec3 away = at - knock_.point;
            away.y = 0;
            const float len = glm::length(away);
            away = len > 1e-4f ? away / len : engine::Vec3(0, 0, 1);
            // A pair of opposite pushes, one high: a turn and no further throw.
            body.addForceAtPosition(away * kBlastTumble, at + object().up() * 0.5f, engine::ForceMode::Impulse);
            body.addForce(-away * kBlastTumble, engine::ForceMode::Impulse);
            break;
        }
        case Impact::Kind::None:
            body.addForceAtPosition(engine::Vec3(0, 0, kTipImpulse), at + object().up() * 0.5f, engine::ForceMode::Impulse);
            break;
    }
}

void EnemyFall::onUpdate() {
    const double dt = engine::Time::deltaTime();
    age_ += dt;
    engine::Body* body = object().getComponent<engine::Body>();
    const bool inWorld = body && body->enabled() && body->inWorld();
    if (inWorld && !pushed_) push(*body);
    if (inWorld && pushed_) {
        const engine::Vec3 v = body->velocity();
        // A drop that stops: it has hit the ground (a figure toppling, a body thrown).
        if (!landed_ && lastVy_ < -0.8f && v.y > -0.3f) {
            landed_ = true;
            onLanded.invoke();
        }
        lastVy_ = v.y;
        // Lying on its side a capsule may roll on slowly; slow enough counts as lying still.
        const bool still = glm::length(v) < kStillSpeed && glm::length(body->angularVelocity()) < kStillTurn * 2;
        stillFor_ = still ? stillFor_ + dt : 0;
        if (stillFor_ >= kStillSeconds) settled_ = true;
    }
    if (age_ >= kLongestFall) settled_ = true;
    if (fadeFor_ < 0) {
        tint_.apply(knock_.kind == Impact::Kind::None ? 0.0f : 1.0f - static_cast<float>(age_ / kFlashSeconds));
        if (settled_ && age_ >= downTime) fadeFor_ = 0;
        return;
    }
    fadeFor_ += dt;
    tint_.apply(0, fadeTime > 0 ? std::max(0.0f, 1.0f - static_cast<float>(fadeFor_ / fadeTime)) : 0.0f);
    if (fadeFor_ >= fadeTime) {
        engine::destroy(&object());
        stopUpdates();
    }
}

nlohmann::json EnemyFall::dumpState() const {
    return {{"landed", landed_}, {"settled", settled_}, {"fading", fadeFor_ >= 0}};
}

engine::SceneObject* EnemyHealth::figure() const {
    if (auto* a = object().getComponent<EnemyAnimation>()) return a->Skins.get();
    return nullptr;
}

bool EnemyHealth::goDown(bool fall) {
    if (down_) return false;
    down_ = true;
    // The fallen body first, so that whatever the going down sets off (the last enemy's slow
    // motion) finds it falling.
    if (fall) fallDown();
    onDown.invoke();
    return true;
}

void EnemyHealth::fallDown() {
    engine::SceneObject& o = object();
    // Without a figure under it there is nothing to show falling: it goes as it stands.
    if (!engine::Engine::exists() || !o.activeInHierarchy() || o.childCount() == 0) return;
    ++flinch_;  // a flinch under way stops where the figure is handed over
    if (engine::SceneObject* f = figure(); f && flinchedFrom_) f->setLocalRotation(figureRest_);
    flinchedFrom_ = false;
    engine::SceneObject* fallen = engine::Engine::current().createObject(o.name() + " (fallen)", o.parent());
    fallen->setPosition(o.position());
    fallen->setRotation(o.rotation());
    fallen->setLocalScale(o.localScale());
    engine::Body* was = o.getComponent<engine::Body>();
    if (engine::Collider* shape = solidCollider(o)) {
        auto* c = fallen->addComponent<engine::Collider>();
        c->shape = shape->shape;
        c->center = shape->center;
        c->size = shape->size;
        c->radius = shape->radius;
        c->height = shape->height;
        c->ignoreRaycast = true;  // the next aim looks past it
    }
    auto* body = fallen->addComponent<engine::Body>();
    body->mass = was ? was->mass : 60;
    body->drag = kFallenDrag;
    // A fall under way (off a trapdoor) goes on; the shove of the bullet's own kinematic body,
    // at the speed of the bullet, is not the hit's push.
    body->setVelocity(engine::Vec3(0, was ? std::min(was->velocity().y, 0.0f) : 0.0f, 0));
    // Its own figure stays with the enemy's object no more: the fallen body carries it.
    std::vector<engine::SceneObject*> children;
    for (std::size_t i = 0; i < o.childCount(); ++i) children.push_back(o.child(i));
    for (engine::SceneObject* child : children) child->setParent(fallen, true);
    for (engine::Collider* c : o.getComponents<engine::Collider>()) c->setEnabled(false);
    if (was) was->setEnabled(false);
    if (tint_.empty()) tint_.capture(*fallen);
    auto* fall = fallen->addComponent<EnemyFall>();
    fall->downTime = downTime;
    fall->fadeTime = fadeTime;
    fall->onLanded = onLanded;
    fall->setTint(std::move(tint_));
    fall->knock(knock_);
    fall_ = fall;
}

void EnemyHealth::DisableWithDelay() {
    if (!goDown(true)) return;
    const float delay = timeToDisableAfterExplosion ? timeToDisableAfterExplosion->Value() : 0.0f;
    engine::destroy(&object(), delay);
}

void EnemyHealth::LeaveLevel() {
    goDown(false);
    engine::destroy(&object());
}

void EnemyHealth::Knock(engine::SceneObject* by) {
    if (!by) return;
    Impact k;
    k.kind = Impact::Kind::Push;
    float strength = kDefaultImpulse;
    engine::Vec3 along = by->forward();
    if (const Bullet* b = by->getComponent<Bullet>()) strength = b->impulse;
    const engine::Vec3 hit = by->position(), centre = object().position();
    // The push acts at the height of the hit, on the figure's axis: struck off its axis, a free
    // capsule spins up about it like a top and stays up instead of falling.
    k.point = engine::Vec3(centre.x, hit.y, centre.z);
    if (engine::Collider* c = solidCollider(object())) {
        const engine::Bounds box = c->bounds();
        k.point.y = std::max(k.point.y, box.center.y + kChestShare * box.size.y * 0.5f);
    }
    along.y = std::max(along.y, 0.0f);  // a shot from above does not drive a figure into the floor
    // Straight away from the view a fall shows little but a shrinking figure: it is turned toward
    // the side the shot struck (the right of a hit in the middle).
    const engine::Vec3 right = object().right();
    const float side = glm::dot(hit - centre, right) < -0.02f ? -1.0f : 1.0f;
    along = glm::normalize(along) + right * (side * kSideShare);
    const float len = glm::length(along);
    k.impulse = (len > 1e-4f ? along / len : engine::Vec3(0, 0, 1)) * strength;
    knock(k);
}

void EnemyHealth::knock(const Impact& k) {
    if (down_) {
        if (EnemyFall* f = fall_.get(); f && !f->settled()) f->knock(k);
        return;
    }
    knock_ = k;
    if (tint_.empty()) tint_.capture(object());
    tint_.apply(1);
    if (k.kind == Impact::Kind::Push) {
        engine::Vec3 flat(k.impulse.x, 0, k.impulse.z);
        const float len = glm::length(flat);
        flat = len > 1e-4f ? flat / len : engine::Vec3(0, 0, 1);
        flinchAxis_ = glm::cross(engine::Vec3(0, 1, 0), flat);
    }
    startRoutine(Flinch(++flinch_));
}

engine::Routine EnemyHealth::Flinch(int serial) {
    // Whatever takes the enemy down comes in the same list of calls as the hit: by the next frame
    // the hit has either sent it down or left it standing.
    co_await engine::NextFrame{};
    if (down_ || serial != flinch_) co_return;
    engine::SceneObject* f = figure();
    if (f && !flinchedFrom_) figureRest_ = f->localRotation(), flinchedFrom_ = true;
    const engine::Vec3 axis = glm::inverse(object().rotation()) * flinchAxis_;
    for (double t = 0; t < kFlinchSeconds; t += engine::Time::deltaTime()) {
        const float x = static_cast<float>(t / kFlinchSeconds);
        tint_.apply(1.0f - static_cast<float>(t / EnemyFall::kFlashSeconds));
        if (f) f->setLocalRotation(glm::angleAxis(glm::radians(kFlinchDegrees * std::sin(3.14159265f * x)), axis) * figureRest_);
        co_await engine::NextFrame{};
        if (down_ || serial != flinch_) co_return;
    }
    tint_.apply(0);
    if (f) f->setLocalRotation(figureRest_);
    flinchedFrom_ = false;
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
        if (auto* f = dynamic_cast<const EnemyFall*>(p); f && !f->settled()) return true;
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

bool GameController::anyoneFalling() {
    bool found = false;
    engine::Engine::current().forEachObject([&](engine::SceneObject& o) {
        if (found || !o.activeInHierarchy()) return;
        if (auto* f = o.getComponent<EnemyFall>(); f && f->enabled() && !f->down()) found = true;
    });
    return found;
}

void GameController::raise(Outcome o) {
    if (GameEvent* e = (o == Outcome::Failed ? Failed : Completed).get()) e->Raise();
}

void GameController::decide(Outcome o) {
    outcome_ = o;
    if (o == Outcome::Completed) onWon.invoke();
    // The last enemy falls in slow motion, and the level is over when it has come to rest.
    if (o == Outcome::Completed && anyoneFalling()) {
        completePending_ = true;
        onLastEnemyDown.invoke();
        slowMotion_.start(kSlowScale, kSlowHold, kSlowRecover);
        engine::Time::setTimeScale(slowMotion_.scale());
        return;
    }
    raise(o);
}

// With 0 bullets and 2 enemies a failure becomes pending; with 0 and 0 nothing happens here, as
// completion belongs to CountOfEnemies. The flag is never cleared, so bullets gained later do not
// call the failure off.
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
    if (slowMotion_.active()) engine::Time::setTimeScale(slowMotion_.advance(engine::Time::unscaledDeltaTime()));
    if (completePending_) {
        if (slowMotion_.active() || anyoneFalling()) {
            restSince_ = -1;
            return;
        }
        if (restSince_ < 0) restSince_ = engine::Time::time();
        if (engine::Time::time() - restSince_ + 1e-9 < completeDelay) return;
        completePending_ = false;
        return raise(Outcome::Completed);
    }
    if (!failurePending() || !amountOfEnemies) return;
    if (amountOfEnemies->Value() <= 0) return CountOfEnemies();
    if (!anythingStillInPlay()) decide(Outcome::Failed);
}

void GameController::onDisabled() {
    // A slow moment never outlives its level.
    if (slowMotion_.active() && engine::Engine::exists()) engine::Time::setTimeScale(1);
    slowMotion_.stop();
}

nlohmann::json GameController::dumpState() const {
    static const char* const names[] = {"none", "completed", "failed"};
    return {{"outcome", names[static_cast<int>(outcome_)]},
            {"failurePending", failurePending()},
            {"completePending", completePending_}};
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
        .field("onLanded", &EnemyHealth::onLanded)
        .tooltip("Invoked once, when the fallen figure first hits the ground.")
        .field("downTime", &EnemyHealth::downTime).atLeast(0).unit("seconds")
        .tooltip("How long the fallen figure lies in view, from the hit, before it fades.")
        .field("fadeTime", &EnemyHealth::fadeTime).atLeast(0).unit("seconds")
        .tooltip("How long the fallen figure takes to fade out.")
        .method("DisableWithDelay", &EnemyHealth::DisableWithDelay)
        .method("Knock", &EnemyHealth::Knock);
    engine::reflect<EnemyFall>("EnemyFall").base<engine::Component>();
    engine::reflect<GameController>("GameController")
        .base<engine::Component>()
        .field("amountOfBullets", &GameController::amountOfBullets).tooltip("Bullets left (the gun's counter).")
        .field("amountOfEnemies", &GameController::amountOfEnemies).tooltip("Enemies left.")
        .field("Failed", &GameController::Failed).tooltip("Raised once no bullet is left and nothing in play can take the remaining enemies down.")
        .field("Completed", &GameController::Completed)
        .tooltip("Raised when no enemy is left, unless the level has failed already; after the last fall has come to rest.")
        .field("completeDelay", &GameController::completeDelay).atLeast(0).unit("seconds")
        .tooltip("Time between the last fall coming to rest and Completed.")
        .field("onLastEnemyDown", &GameController::onLastEnemyDown)
        .field("onWon", &GameController::onWon)
        .tooltip("Invoked when the last enemy goes down, as its fall starts in slow motion.")
        .method("CountOfBullets", &GameController::CountOfBullets)
        .method("CountOfEnemies", &GameController::CountOfEnemies);
}

}  // namespace game
