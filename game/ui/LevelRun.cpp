/*
 * Draws progress along a track and runs the start screen's level indicator. When LevelRun is
 * enabled it numbers its labels and works out a start and an end position between 0 and 1; its
 * updates then ease between the two and pass each value to a LevelProgressionStyle1. AnimatorTrack
 * works from the other end: it reads an animator's normalized time and sizes the fill and colours
 * the marks from it, so neither class refers to the other.
 */
#include "game/ui/LevelRun.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/app/AppData.h"

namespace game {

// While the animator is in another state, the fill, the marks and shown_ keep what the last
// matching frame gave them.
void AnimatorTrack::draw() {
    const engine::Animator* a = animator.get();
    if (!a || a->currentStateName() != state) return;
    // Normalized time can run past 1, as on a looping state, and the fill must not outgrow the
    // track.
    const float t = std::clamp(a->normalizedTime(), 0.f, 1.f);
    shown_ = t;
    if (engine::UiRect* f = fill.get(); f && track.get())
        f->setSizeWithCurrentAnchors(engine::Axis::Horizontal, t * track->size().x);
    engine::SceneObject* m = marks.get();
    if (!m) return;
    const std::size_t n = m->childCount();
    for (std::size_t i = 0; i < n; ++i) {
        engine::SceneObject* mark = m->child(i);
        auto* image = mark ? mark->getComponent<engine::Image>() : nullptr;
        if (!image) continue;
        // Five marks stand at 0, 0.25, 0.5, 0.75 and 1. A single mark stands at 0, which avoids
        // dividing by zero and makes it reached from the start.
        const float at = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.f;
        // A hair of slack: a mark exactly at the time counts as reached.
        image->color = t + 1e-4f >= at ? reachedColor : aheadColor;
    }
}

// Integer division drops the place within the block: with size 5, level 7 gives 6 / 5 * 5 + 1 = 6,
// and level 5 gives 4 / 5 * 5 + 1 = 1. A size or level below 1 gives 1.
int LevelRun::BlockStart(int level, int size) {
    if (size < 1 || level < 1) return 1;
    return (level - 1) / size * size + 1;
}

void LevelRun::onEnabled() {
    const UserData* user = AppData::User();
    engine::SceneObject* l = labels.get();
    if (!l || !progression.get() || !user) {
        engine::Log::error("LevelRun " + object().path() + ": needs labels and progression");
        moving_ = false;
        return;
    }
    const int size = static_cast<int>(l->childCount());
    const int level = user->Level.Value();
    const int first = BlockStart(level, size);
    for (int i = 0; i < size; ++i)
        // The children are switched on after this object when a screen shows: inactive ones count.
        if (auto* text = l->child(static_cast<std::size_t>(i))->getComponentInChildren<engine::Text>(true))
            text->setText(std::to_string(first + i));
    // The gap between neighbouring labels, as AnimatorTrack spaces its marks. Five labels give
    // 0.25, so level 7 in block 6-10 moves from 0 to 0.25.
    const float step = size > 1 ? 1.f / static_cast<float>(size - 1) : 0.f;
    to_ = static_cast<float>(level - first) * step;
    // The first level of a block has no label before it, so the indicator starts and stays at 0
    // there.
    from_ = std::max(0.f, to_ - step);
    elapsed_ = 0;
    moving_ = true;
}

void LevelRun::onUpdate() {
    if (!moving_) return;
    elapsed_ += static_cast<float>(engine::Time::deltaTime());
    // A duration of zero or less jumps to the end on the first update.
    const float t = duration > 0 ? std::min(1.f, elapsed_ / duration) : 1.f;
    show(t);
    // Cleared only after show(1), so the last value handed over is to_ itself.
    if (t >= 1) moving_ = false;
}

void LevelRun::show(float t) {
    // Fast at first, slowing towards the end: halfway through the time, 1 - 0.5 * 0.5 = 0.75 of
    // the way is done.
    const float eased = 1 - (1 - t) * (1 - t);
    if (LevelProgressionStyle1* p = progression.get()) p->ChangeProgression(from_ + (to_ - from_) * eased);
}

}  // namespace game
