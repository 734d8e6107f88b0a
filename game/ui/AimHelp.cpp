/*
 * Teaches aiming with an animated hand and colours the crosshair by what the gun's ray meets.
 * AimTutorial decides in onEnabled whether to teach; onUpdate then advances a clock, poseAt turns
 * the time into a pose without changing any state, and pose applies it to the hand and caption.
 * Pause, Resume and ShotFired steer that loop from outside through showing_ and paused_.
 * AimHitMarker works apart from it and casts its own ray on each update.
 */
#include "game/ui/AimHelp.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"
#include "engine/physics3d/Physics.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "game/app/AppData.h"

namespace game {
namespace {
// Eases in and out: 0, 0.5 and 1 map to themselves and the slope is zero at both ends, so
// neighbouring phases join without a jerk.
float smooth(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}
}  // namespace

// One loop, as fractions of the period: come to the button, press, drag, release, fade away.
AimTutorial::Pose AimTutorial::poseAt(float t) const {
    // A period of zero or less pins u to 0, where alpha is 0 and the hand stays unseen. With
    // period 3, t = 4.275 wraps to 1.275 and gives u = 0.425, halfway through the drag: 75 of 150
    // units.
    const float u = period > 0 ? std::fmod(std::max(t, 0.f), period) / period : 0.f;
    const engine::Vec2 rest(90, -150);  // below and beside the button, clear of the finger's way
    Pose p;
    if (u < 0.15f) {
        const float k = smooth(u / 0.15f);
        p.offset = rest + (engine::Vec2(0, 0) - rest) * k;
        p.alpha = k;
    } else if (u < 0.25f) {
        p.scale = 1 - 0.15f * smooth((u - 0.15f) / 0.1f);
    } else if (u < 0.6f) {
        p.offset = {dragDistance * smooth((u - 0.25f) / 0.35f), 0};
        p.scale = 0.85f;
        p.move = 1;
    } else if (u < 0.7f) {
        p.offset = {dragDistance, 0};
        p.scale = 0.85f + 0.15f * smooth((u - 0.6f) / 0.1f);
        p.move = 2;
    } else {
        const float k = smooth((u - 0.7f) / 0.3f);
        p.offset = {dragDistance, 40 * k};
        p.alpha = 1 - k;
        p.move = 2;
    }
    return p;
}

void AimTutorial::onEnabled() {
    const UserData* user = AppData::User();
    engine::UiRect* h = hand.get();
    if (!h) {
        engine::Log::error("AimTutorial " + object().path() + ": no hand set; nothing is taught");
        return;
    }
    // Read once only: pose overwrites these alphas, so reading them again on a later enable could
    // take a faded value for the full one.
    if (graphics_.empty())
        for (engine::Graphic* g : h->object().getComponentsInChildren<engine::Graphic>(true))
            graphics_.emplace_back(g, g->color.a);
    time_ = 0;
    // -1 matches no move, so the first pose is certain to set the caption.
    move_ = -1;
    paused_ = false;
    setVisible(user && user->Level.Value() == level && !user->HasFiredShot.Value());
    if (showing_) pose(poseAt(0));
}

void AimTutorial::onUpdate() {
    if (!showing_ || paused_) return;
    time_ += static_cast<float>(engine::Time::deltaTime());
    pose(poseAt(time_));
}

void AimTutorial::ShotFired() {
    if (UserData* user = AppData::User(); user && !user->HasFiredShot.Value()) user->HasFiredShot.Value(true);
    setVisible(false);
}

void AimTutorial::Pause() {
    if (!showing_) return;
    paused_ = true;
    if (engine::UiRect* h = hand.get()) h->object().setActive(false);
    // The player holds the button now: what is left to learn is the drag (and then the release).
    move_ = 1;
    if (LocalizedText* c = caption.get()) c->ChangeKey(dragKey);
}

// Does nothing after ShotFired, as showing_ is already false. Otherwise poseAt(0) names move 0
// while Pause left move_ at 1, so pose puts the hold caption back.
void AimTutorial::Resume() {
    if (!showing_ || !paused_) return;
    paused_ = false;
    time_ = 0;
    if (engine::UiRect* h = hand.get()) h->object().setActive(true);
    pose(poseAt(0));
}

void AimTutorial::setVisible(bool visible) {
    showing_ = visible;
    if (engine::UiRect* h = hand.get()) h->object().setActive(visible);
    if (LocalizedText* c = caption.get()) c->object().setActive(visible);
}

void AimTutorial::pose(const Pose& p) {
    engine::UiRect* h = hand.get();
    if (!h) return;
    h->setAnchoredPosition(p.offset);
    h->setLocalScale({p.scale, p.scale});
    for (auto& [ref, alpha] : graphics_)
        if (engine::Graphic* g = ref.get()) g->setAlpha(alpha * p.alpha);
    if (p.move == move_) return;
    move_ = p.move;
    if (LocalizedText* c = caption.get()) c->ChangeKey(p.move == 0 ? holdKey : p.move == 1 ? dragKey : releaseKey);
}

void AimHitMarker::onEnabled() {
    onEnemy_ = false;
    if (engine::Graphic* g = image.get()) g->color = color;
}

void AimHitMarker::onUpdate() {
    engine::Graphic* g = image.get();
    if (!g) return;
    Gun* gun = gun_.get();
    // The search repeats on each update for as long as the reference is empty.
    if (!gun) {
        gun = engine::findObjectOfType<Gun>();
        gun_ = gun;
    }
    bool hit = false;
    if (engine::SceneObject* from = gun ? gun->aim.get() : nullptr) {
        engine::RaycastHit ray;
        if (engine::Physics::Raycast(from->position(), from->forward(), ray))
            for (const engine::SceneObject* o = ray.gameObject(); o && !hit; o = o->parent()) hit = o->compareTag(tag);
    }
    // Colour and onEnemy_ change together, here and in onEnabled, so an unchanged result needs no
    // write.
    if (hit == onEnemy_) return;
    onEnemy_ = hit;
    g->color = hit ? hitColor : color;
}

}  // namespace game
