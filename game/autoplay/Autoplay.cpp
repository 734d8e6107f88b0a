#include "game/autoplay/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Clickable.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSubsystem.h"
#include "game/app/AppData.h"
#include "game/gameplay/Enemies.h"
#include "game/gameplay/Props.h"
#include "game/gameplay/Shooting.h"
#include "game/gameplay/Visualization.h"
#include "game/ui/Buttons.h"

namespace game {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

// Frames the aim must rest before the release: the view trails the pointer by one frame, and the
// gun's own ray may run before or after the turn within a frame.
constexpr int kRestFrames = 3;
// A walker is shot only early in a stop, so that it still stands when the bullet arrives.
constexpr double kStartWithinSeconds = 0.2;
constexpr double kGiveUpAimSeconds = 1.5;   // a held aim that never covers its target is let go
constexpr double kBlindAfterSeconds = 6.0;  // nothing to aim at for this long: fire straight ahead
constexpr double kTapCooldownSeconds = 0.5;
constexpr float kAngleTolerance = 0.02f;    // degrees

bool within(const SceneObject* o, const SceneObject* target) {
    return o && (o == target || o->isDescendantOf(target));
}

// Yaw about y and pitch about x (down is positive), as the aim camera's angles read.
void anglesTo(const Vec3& d, float& yaw, float& pitch) {
    yaw = glm::degrees(std::atan2(d.x, d.z));
    pitch = -glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
}

Vec3 directionOf(float yaw, float pitch) { return engine::eulerToQuat({pitch, yaw, 0}) * Vec3(0, 0, 1); }

Vec2 centre(const engine::Rect& r) { return (r.min + r.max) * 0.5f; }

}  // namespace

struct Autoplay::Scan {
    SceneObject* button = nullptr;  // the top-most screen button on show: play, next or retry
    SceneObject* aimButton = nullptr;
    Gun* gun = nullptr;
    Visualization* look = nullptr;
    std::vector<SceneObject*> enemies;
    std::vector<Bomb*> bombs;
    std::vector<SceneObject*> switches;
    std::vector<SceneObject*> trapdoors;
    int bulletsInFlight = 0;
};

Autoplay::Autoplay(engine::Engine& engine, Vec2 screenSize, Sink sink)
    : engine_(engine), screen_(screenSize), sink_(std::move(sink)) {}

std::shared_ptr<Autoplay> Autoplay::attach(engine::Engine& engine, Vec2 screenSize) {
    auto* input = engine.subsystem<engine::InputSubsystem>();
    if (!input) throw engine::Error("--autoplay: this build has no input subsystem");
    auto player = std::make_shared<Autoplay>(engine, screenSize, [input](const engine::PointerEvent& e) { input->push(e); });
    input->setFrameSource([player](engine::Engine&, engine::InputSubsystem&) { player->frame(); });
    return player;
}

// --- the pointer ---------------------------------------------------------------------------------

void Autoplay::press(Vec2 at) {
    pointer_ = at;
    held_ = true;
    sink_({engine::PointerEvent::Kind::Down, at});
}

void Autoplay::move(Vec2 to) {
    pointer_ = to;
    sink_({engine::PointerEvent::Kind::Move, to});
}

void Autoplay::up() {
    held_ = false;
    sink_({engine::PointerEvent::Kind::Up, pointer_});
}

// --- looking at the scene ------------------------------------------------------------------------

void Autoplay::scan(Scan& s) {
    engine_.forEachObject([&s](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        if (o.compareTag("enemy")) s.enemies.push_back(&o);
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            engine::Component* p = c.get();
            if (dynamic_cast<Bullet*>(p)) ++s.bulletsInFlight;
            else if (auto* g = dynamic_cast<Gun*>(p)) s.gun = g;
            else if (auto* v = dynamic_cast<Visualization*>(p)) s.look = v;
            else if (auto* bomb = dynamic_cast<Bomb*>(p)) s.bombs.push_back(bomb);
            else if (dynamic_cast<Button*>(p)) s.switches.push_back(&o);
            else if (dynamic_cast<ObjectDrop*>(p)) s.trapdoors.push_back(&o);
            else if (dynamic_cast<AimButton*>(p)) s.aimButton = &o;
            else if (auto* click = dynamic_cast<engine::Clickable*>(p)) {
                const std::string& n = o.name();
                if (click->interactable && (n == "PlayButton" || n == "NextButton" || n == "RetryButton"))
                    s.button = &o;
            }
        }
    });
}

// Bodies move on physics steps, which need not come every frame: stillness is judged in time.
void Autoplay::updateTracks(const Scan& s) {
    const double now = engine_.clock().unscaledTime;
    std::erase_if(tracks_, [](const Track& t) { return !t.object; });
    for (SceneObject* e : s.enemies) {
        const Vec3 p = e->position();
        Track* t = track(e);
        if (!t) t = &tracks_.emplace_back(Track{e, p, Vec3(0), now, now});
        if (glm::length(p - t->last) < 1e-4f) continue;
        if (now > t->movedAt) t->velocity = (p - t->last) / static_cast<float>(now - t->movedAt);
        t->movedAt = t->stillSince = now;
        t->last = p;
    }
}

Autoplay::Track* Autoplay::track(const SceneObject* o) {
    for (Track& t : tracks_)
        if (t.object.get() == o) return &t;
    return nullptr;
}

// The first thing the ray meets, triggers included, as the gun's own aim ray sees it.
bool Autoplay::covers(const Vec3& origin, const Vec3& direction, const SceneObject* target) const {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(origin, direction, hit)) return false;
    return within(hit.gameObject(), target);
}

// A point of the target's volumes that the aim can turn to and that the aim ray reaches before
// anything else: the centre first, then the upper part (a head above a crate), then the sides.
bool Autoplay::aimPoint(const Scan& s, const Target& t, Vec3& point) const {
    SceneObject* target = t.object.get();
    if (!target || !s.look || !s.gun || !s.gun->aim) return false;
    const Vec3 eye = s.look->object().position();
    const float reach = glm::length(s.gun->aim->position() - eye);  // the aim point sits ahead of the eye
    auto colliders = target->getComponentsInChildren<engine::Collider>();
    const bool anySolid = std::any_of(colliders.begin(), colliders.end(), [](auto* c) { return !c->isTrigger; });
    static constexpr float kSamples[][2] = {{0, 0},     {0, 0.3f},  {0, 0.6f},  {0, -0.3f}, {0.3f, 0.3f},
                                            {-0.3f, 0.3f}, {0.3f, 0}, {-0.3f, 0}, {0, 0.8f},  {0, -0.6f}};
    for (engine::Collider* c : colliders) {
        if (!c->enabled() || c->ignoreRaycast || (anySolid && c->isTrigger && t.kind == Kind::Enemy)) continue;
        const engine::Bounds b = c->bounds();
        for (const auto& f : kSamples) {
            const Vec3 p = b.center + Vec3(f[0] * b.size.x, f[1] * b.size.y * 0.5f, 0);
            const Vec3 d = glm::normalize(p - eye);
            float yaw = 0, pitch = 0;
            anglesTo(d, yaw, pitch);
            if (yaw < s.look->minAngleX->Value() || yaw > s.look->maxAngleX->Value() ||
                pitch < s.look->minAngleY->Value() || pitch > s.look->maxAngleY->Value())
                continue;
            if (!covers(eye + d * reach, d, target)) continue;
            point = p;
            return true;
        }
    }
    return false;
}

std::vector<bool> Autoplay::aimReaches(const std::vector<SceneObject*>& targets) {
    Scan s;
    scan(s);
    std::vector<bool> out;
    out.reserve(targets.size());
    Vec3 unused;
    for (SceneObject* t : targets) out.push_back(t && aimPoint(s, Target{t, Kind::Enemy}, unused));
    return out;
}

// What to shoot next: a bomb with enemies in its reach (one shot, several kills), then the
// nearest enemy in sight, then a switch or a trapdoor that uncovers or drops one.
bool Autoplay::chooseTarget(const Scan& s, Target& out) const {
    if (!s.look || !s.gun) return false;
    const Vec3 eye = s.look->object().position();
    auto spent = [this](const SceneObject* o) {
        return std::any_of(spent_.begin(), spent_.end(), [o](const auto& r) { return r.get() == o; });
    };
    Vec3 unused;
    int best = 0;
    for (Bomb* bomb : s.bombs) {
        if (bomb->exploded() || spent(&bomb->object())) continue;
        int inReach = 0;
        for (SceneObject* e : s.enemies)
            if (glm::length(e->position() - bomb->object().position()) <= bomb->radiusOfExplosion) ++inReach;
        Target t{&bomb->object(), Kind::Bomb};
        if (inReach > best && aimPoint(s, t, unused)) best = inReach, out = t;
    }
    if (best > 0) return true;

    std::vector<SceneObject*> byDistance = s.enemies;
    std::stable_sort(byDistance.begin(), byDistance.end(), [&eye](SceneObject* a, SceneObject* b) {
        return glm::length(a->position() - eye) < glm::length(b->position() - eye);
    });
    for (SceneObject* e : byDistance) {
        Target t{e, Kind::Enemy};
        if (aimPoint(s, t, unused)) return out = t, true;
    }
    for (SceneObject* o : s.switches) {
        Target t{o, Kind::Switch};
        if (!spent(o) && aimPoint(s, t, unused)) return out = t, true;
    }
    for (SceneObject* o : s.trapdoors) {
        Target t{o, Kind::Trapdoor};
        if (!spent(o) && aimPoint(s, t, unused)) return out = t, true;
    }
    return false;
}

// A walking enemy is taken early in one of its stops; everything else whenever it is in sight (a
// runner stops as the aim is let go).
bool Autoplay::readyToShoot(const Target& t, bool held) {
    if (t.kind != Kind::Enemy) return true;
    SceneObject* o = t.object.get();
    auto* movement = o ? o->getComponent<EnemyMovement>() : nullptr;
    if (!movement || movement->movement != EnemyMovement::Movement::Walk) return true;
    const Track* tr = track(o);
    const double still = tr ? tr->stillFor(engine_.clock().unscaledTime) : 0;
    const double settled = 2 * engine_.clock().fixedDeltaTime;  // no physics step has moved it
    if (held) return still >= settled;
    return still >= settled && still <= settled + kStartWithinSeconds;
}

// --- the screens -----------------------------------------------------------------------------------

// Taps the screen's button once it has come to rest where it can be hit; true when a button on
// show took this frame.
bool Autoplay::screenButton(const Scan& s) {
    if (!s.button) {
        lastButton_ = nullptr;
        stableFrames_ = 0;
        return false;
    }
    auto* rect = s.button->getComponent<engine::UiRect>();
    if (!rect) return false;
    const Vec2 at = centre(rect->screenRect());
    if (lastButton_.get() == s.button && glm::length(at - lastButtonCentre_) < 0.01f) ++stableFrames_;
    else stableFrames_ = 0;
    lastButton_ = s.button;
    lastButtonCentre_ = at;

    const std::string& name = s.button->name();
    if (!levelOver_ && (name == "NextButton" || name == "RetryButton")) endLevel(name == "NextButton");
    if (stableFrames_ < 2 || engine_.clock().unscaledTime < settleUntil_) return true;
    if (!within(engine::UiSubsystem::hitTest(at), s.button)) return true;  // covered by something
    press(at);
    phase_ = Phase::Tap;
    return true;
}

void Autoplay::endLevel(bool won) {
    levelOver_ = true;
    ++(won ? won_ : failed_);
    char line[160];
    std::snprintf(line, sizeof line, "autoplay: %s %s with %d shots in %.2f s", levelName().c_str(),
                  won ? "won" : "failed", shots_, engine_.clock().unscaledTime - levelStart_);
    engine::Log::info(line);
}

std::string Autoplay::levelName() const {
    const UserData* user = AppData::User();
    return "level " + (user ? std::to_string(user->Level.Value()) : std::string("?"));
}

void Autoplay::newLevel() {
    spent_.clear();
    tracks_.clear();
    lastButton_ = nullptr;
    stableFrames_ = 0;
    levelOver_ = false;
    warnedBlind_ = false;
    shots_ = 0;
    levelStart_ = engine_.clock().unscaledTime;
    noTargetSince_ = -1;
    if (held_) up();
    phase_ = Phase::Look;
}

// --- a frame ----------------------------------------------------------------------------------------

void Autoplay::frame() {
    ++frame_;
    if (engine_.sceneLoadCount() != sceneLoads_) {
        sceneLoads_ = engine_.sceneLoadCount();
        newLevel();
    }
    Scan s;
    scan(s);
    updateTracks(s);
    const double now = engine_.clock().unscaledTime;

    switch (phase_) {
        case Phase::Tap:
            up();
            phase_ = Phase::Look;
            settleUntil_ = now + kTapCooldownSeconds;
            return;
        case Phase::Aim:
            aimStep(s);
            return;
        case Phase::Settle:
            // Until the last bullet has landed, then long enough for what it set off.
            if (s.bulletsInFlight > 0) {
                settleUntil_ = now + (target_.kind == Kind::Enemy ? 0.3 : target_.kind == Kind::Bomb ? 1.0
                                                                    : target_.kind == Kind::Switch ? 1.3 : 1.8);
                return;
            }
            if (now < settleUntil_) return;
            phase_ = Phase::Look;
            break;
        case Phase::Look:
            break;
    }

    if (screenButton(s)) return;
    if (!s.aimButton || !s.look || !s.gun || now < settleUntil_ || levelOver_) return;
    auto* rect = s.aimButton->getComponent<engine::UiRect>();
    if (!rect) return;
    const Vec2 at = centre(rect->screenRect());
    if (!within(engine::UiSubsystem::hitTest(at), s.aimButton)) return;

    Target t;
    if (chooseTarget(s, t)) {
        noTargetSince_ = -1;
        if (!readyToShoot(t, false)) return;
        target_ = t;
        blindShot_ = false;
    } else {
        // Nothing in sight: wait for what moves to come to rest; then fire straight ahead, as a
        // stuck player would, so that the level runs out of bullets and can be retried.
        if (noTargetSince_ < 0) noTargetSince_ = now;
        if (now - noTargetSince_ < kBlindAfterSeconds) return;
        if (!warnedBlind_) engine::Log::warning("autoplay: " + levelName() + ": nothing to aim at; firing blind");
        warnedBlind_ = true;
        noTargetSince_ = -1;
        target_ = {};
        blindShot_ = true;
    }
    press(at);
    phase_ = Phase::Aim;
    phaseStart_ = now;
    lastMoveFrame_ = frame_;
}

// One frame of a held aim: drag the view onto the target, hold it still until the gun's own ray
// covers the target, then let go.
void Autoplay::aimStep(const Scan& s) {
    const double now = engine_.clock().unscaledTime;
    if (!s.aimButton || !s.look || !s.gun || !s.gun->aim) {  // the playing screen went away
        up();
        phase_ = Phase::Look;
        return;
    }
    if (blindShot_) {
        if (frame_ - lastMoveFrame_ >= kRestFrames) release(s);
        return;
    }
    SceneObject* target = target_.object.get();
    if (!target || !target->activeInHierarchy()) {
        Target t;
        if (!chooseTarget(s, t)) {
            if (now - phaseStart_ > kGiveUpAimSeconds) release(s);
            return;
        }
        target_ = t;
        target = t.object.get();
    }
    Vec3 point;
    if (!aimPoint(s, target_, point)) {
        Target t;
        if (chooseTarget(s, t)) target_ = t;
        if (now - phaseStart_ > kGiveUpAimSeconds) release(s);
        return;
    }
    const Track* tr = track(target);
    const Vec3 eye = s.look->object().position();
    const float reach = glm::length(s.gun->aim->position() - eye);
    const float yawNow = s.look->xRotateValue(), pitchNow = s.look->yRotateValue();
    const Vec3 along = directionOf(yawNow, pitchNow);

    if (!covers(eye + along * reach, along, target)) {
        // Lead a runner by the frames the view trails the pointer.
        if (tr && tr->stillFor(now) < 2 * engine_.clock().fixedDeltaTime)
            point += tr->velocity * static_cast<float>(kRestFrames * engine_.clock().deltaTime);
        float yaw = 0, pitch = 0;
        anglesTo(glm::normalize(point - eye), yaw, pitch);
        const float degreesPerPixel = engine::InputSubsystem::kAxisPerPixel * s.look->RotationSensitivity->Value() *
                                      Visualization::kReferenceFrameTime;
        if (degreesPerPixel > 0 && (std::abs(yaw - yawNow) > kAngleTolerance || std::abs(pitch - pitchNow) > kAngleTolerance)) {
            // A drag to the right turns right; a drag down tilts down.
            Vec2 to = pointer_ + Vec2((yaw - yawNow) / degreesPerPixel, -(pitch - pitchNow) / degreesPerPixel);
            to = glm::clamp(to, Vec2(0), screen_ - Vec2(1));
            if (glm::length(to - pointer_) > 1e-3f) {
                move(to);
                lastMoveFrame_ = frame_;
            }
        }
        if (now - phaseStart_ > kGiveUpAimSeconds) release(s);
        return;
    }
    const SceneObject& aim = *s.gun->aim;
    if (frame_ - lastMoveFrame_ >= kRestFrames && covers(aim.position(), aim.forward(), target) &&
        readyToShoot(target_, true)) {
        release(s);
        return;
    }
    if (now - phaseStart_ > kGiveUpAimSeconds) release(s);
}

void Autoplay::release(const Scan& s) {
    (void)s;
    up();
    ++shots_;
    if (target_.kind != Kind::Enemy && target_.object) spent_.push_back(target_.object);
    if (!blindShot_ && engine_.clock().unscaledTime - phaseStart_ > kGiveUpAimSeconds)
        engine::Log::warning("autoplay: " + levelName() + ": could not bring the aim onto " +
                             (target_.object ? target_.object->path() : std::string("its target")) + "; let go");
    phase_ = Phase::Settle;
    settleUntil_ = engine_.clock().unscaledTime + 0.3;
}

}  // namespace game
