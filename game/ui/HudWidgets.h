#pragma once
#include <string>

#include "engine/animation/Animator.h"
#include "engine/object/Object.h"
#include "game/app/Singleton.h"
#include "game/ui/LocalizedText.h"

namespace game {

// A progress indicator drawn by an animation whose timeline is the progress: the state
// "LevelProgression" is held at the normalized time last set.
class LevelProgressionStyle1 : public Singleton<LevelProgressionStyle1> {
public:
    engine::Ref<engine::Animator> ProgressionAnimator;

    void ChangeProgression(float percent);

protected:
    void onEnabled() override;
    void onStart() override;

private:
    engine::Animator* animator(const char* step) const;
};

// Shows the player's level in the level-start title: "{NUMBER}" in the translation becomes the
// level of the moment the text is looked up.
class StartLevelCanvas : public engine::Component {
public:
    engine::Ref<LocalizedText> LevelNumber;

protected:
    void onEnabled() override;
};

}  // namespace game
