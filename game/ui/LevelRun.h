#pragma once
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Math.h"
#include "engine/object/Object.h"
#include "engine/ui/UiRect.h"
#include "game/ui/HudWidgets.h"

namespace game {

// Draws a track from an animator's normalized time (0 empty, 1 full) in its state `state`: the
// `fill` rectangle, anchored at the track's start, takes that share of the `track`'s width, and
// each child of `marks` (spread from the start to the end of the track) turns `reachedColor` once
// the time has reached it. It holds no progress of its own: whatever plays the animator moves it.
class AnimatorTrack : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    std::string state = "LevelProgression";
    engine::Ref<engine::UiRect> track;
    engine::Ref<engine::UiRect> fill;
    engine::Ref<engine::SceneObject> marks;
    engine::Color reachedColor{0.95f, 0.78f, 0.25f, 1};
    engine::Color aheadColor{0.2f, 0.24f, 0.3f, 1};

    // The share drawn by the last frame, 0..1.
    float shown() const { return shown_; }

protected:
    void onUpdate() override { draw(); }
    void onEnabled() override { draw(); }

private:
    void draw();
    float shown_ = 0;
};

// The run of levels around the player's level on the start screen: the children of `labels` show
// the level numbers of the player's block (as many levels as there are labels: 1-5, 6-10, ...),
// and the indicator moves, over `duration` seconds of game time after it is shown, from the level
// before to the player's level.
class LevelRun : public engine::Component {
public:
    engine::Ref<LevelProgressionStyle1> progression;
    engine::Ref<engine::SceneObject> labels;
    float duration = 0.4f;  // seconds

    // The first level of the block that holds `level`, for blocks of `size` levels.
    static int BlockStart(int level, int size);

protected:
    void onEnabled() override;
    void onUpdate() override;

private:
    void show(float t);
    float from_ = 0, to_ = 0;
    float elapsed_ = 0;
    bool moving_ = false;
};

}  // namespace game
