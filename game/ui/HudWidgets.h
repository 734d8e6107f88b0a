#pragma once
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Math.h"
#include "engine/object/Object.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/vars/SharedVariable.h"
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

// A horizontal track with a marker for the player's progress and one for the record. The markers'
// x runs from 0 (empty) to their full-progress x, measured each time the widget is enabled.
class LevelProgressionStyle2 : public Singleton<LevelProgressionStyle2> {
public:
    engine::Ref<engine::UiRect> _line;
    engine::Ref<engine::UiRect> _player;
    engine::Ref<engine::UiRect> _record;

    void ChangeProgression(float percent);
    void ChangeProgression(float playerPosition, float endPosition, float startPosition);
    void ChangeRecord(float percent);
    void ChangeRecord(float recordPosition, float endPosition, float startPosition);
    float playerValue() const { return _playerValue; }
    float recordValue() const { return _recordValue; }

protected:
    void onEnabled() override;

private:
    engine::Vec2 _getPosition(float percent, const engine::UiRect& item, float value) const;
    float _playerValue = 0;
    float _recordValue = 0;
};

// The texts of one boost offer.
class StartBoostItem : public engine::Component {
public:
    engine::Ref<engine::Text> boostLevel;
    engine::Ref<engine::Text> boostPrice;

    void SetBoostLevel(int level);
    void SetBoostPrice(int price);
};

// Shows a count: the first `count` children of `icons` switched on (a row of bullet icons) and/or
// the number in `label`. Fed by a variable listener; `source`, when set, is read each time the
// display is enabled so a screen shown later starts from the current value.
class CounterDisplay : public engine::Component {
public:
    engine::Ref<engine::SceneObject> icons;
    engine::Ref<engine::Text> label;
    engine::Ref<engine::SharedInt> source;

    void SetCount(int count);

protected:
    void onEnabled() override;
};

// Feeds a progress track with killed / total from the enemies counter: the total is the highest
// count seen since the widget was enabled, so enemies that appear later raise it.
class KillProgress : public engine::Component {
public:
    engine::Ref<engine::SharedInt> enemies;
    engine::Ref<LevelProgressionStyle2> progress;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    void refresh();
    int total_ = 0;
    engine::Subscription subscription_;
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
