#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/Shooting.h"
#include "game/ui/LocalizedText.h"

namespace game {

// The first level's lesson: a hand over the aim button shows, in a loop, a press held, a drag
// and a release, with a caption naming each move, until the player fires a first shot (bound to
// ShotFired); that is stored with the player's data, and the hand never shows again, in this run
// or any later one. While the player holds the button the hand steps aside and the caption names
// the drag (Pause); a press lost without a shot starts the loop again (Resume).
class AimTutorial : public engine::Component {
public:
    engine::Ref<engine::UiRect> hand;
    engine::Ref<LocalizedText> caption;
    int level = 1;               // the level that teaches
    float period = 3.0f;         // seconds of one press, drag and release
    float dragDistance = 150;    // UI units the hand drags to the side
    std::string holdKey = "TutorialHold";
    std::string dragKey = "TutorialDrag";
    std::string releaseKey = "TutorialRelease";

    void ShotFired();
    void Pause();
    void Resume();

    bool showing() const { return showing_; }
    // The hand's pose `t` seconds into a loop: its offset from the button's middle, its scale (a
    // press is a smaller hand), its opacity, and which move the caption names (0 hold, 1 drag,
    // 2 release).
    struct Pose {
        engine::Vec2 offset{0, 0};
        float scale = 1, alpha = 1;
        int move = 0;
    };
    Pose poseAt(float t) const;

protected:
    void onEnabled() override;
    void onUpdate() override;

private:
    void setVisible(bool visible);
    void pose(const Pose& p);
    bool showing_ = false;
    bool paused_ = false;
    float time_ = 0;
    int move_ = -1;
    std::vector<std::pair<engine::Ref<engine::Graphic>, float>> graphics_;  // and their own alpha
};

// Turns the crosshair to `hitColor` while the gun's aim ray is on an enemy (an object tagged
// `tag`, or a part of one), `color` otherwise. It asks the physics world's ray query along the
// gun's aim as the gun does.
class AimHitMarker : public engine::Component {
public:
    engine::Ref<engine::Graphic> image;
    engine::Color color{1, 1, 1, 0.8f};
    engine::Color hitColor{1, 0.85f, 0.1f, 0.95f};  // yellow: it stands out on red and on blue figures
    std::string tag = "enemy";

    bool onEnemy() const { return onEnemy_; }

protected:
    void onEnabled() override;
    void onUpdate() override;

private:
    engine::Ref<Gun> gun_;
    bool onEnemy_ = false;
};

}  // namespace game
