#include "game/ui/HudWidgets.h"

#include "engine/core/Log.h"
#include "game/app/AppData.h"

namespace game {
namespace {
constexpr const char* kProgressionState = "LevelProgression";

}  // namespace

engine::Animator* LevelProgressionStyle1::animator(const char* step) const {
    engine::Animator* a = ProgressionAnimator.get();
    if (!a) engine::Log::error("LevelProgressionStyle1 " + object().path() + ": no ProgressionAnimator to " + step);
    return a;
}

void LevelProgressionStyle1::onEnabled() {
    if (auto* a = animator("reset")) a->Play(kProgressionState, 0, 0);
}

void LevelProgressionStyle1::onStart() {
    if (auto* a = animator("hold")) a->setSpeed(0);
}

void LevelProgressionStyle1::ChangeProgression(float percent) {
    engine::Animator* a = animator("move");
    if (a && a->isActiveAndEnabled()) a->Play(kProgressionState, 0, percent);
}

void StartLevelCanvas::onEnabled() {
    LocalizedText* text = LevelNumber.get();
    if (!text) {
        engine::Log::error("StartLevelCanvas " + object().path() + ": no LevelNumber text to show the level in");
        return;
    }
    text->ChangeKey(text->LocaleKey(), [](const std::string& s) {
        const UserData* user = AppData::User();
        return replaceToken(s, "{NUMBER}", std::to_string(user ? user->Level.Value() : 1));
    });
}

}  // namespace game
