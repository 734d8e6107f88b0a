/*
 * Drives the HUD's progress tracks, counters, boost texts and level title from plain numbers.
 * Progress arrives as a fraction, or as positions that are first reduced to one, and ends up as an
 * animation time or a marker's x. The track measures its range when enabled, so a marker moved
 * before that stays at x = 0. KillProgress links a shared counter to such a track, while the other
 * widgets write straight to the texts and icons they refer to.
 */
#include "game/ui/HudWidgets.h"

#include <algorithm>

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

// With speed 0 the animation does not advance by itself, so it stays at the time passed to Play.
void LevelProgressionStyle1::onStart() {
    if (auto* a = animator("hold")) a->setSpeed(0);
}

void LevelProgressionStyle1::ChangeProgression(float percent) {
    engine::Animator* a = animator("move");
    if (a && a->isActiveAndEnabled()) a->Play(kProgressionState, 0, percent);
}

void LevelProgressionStyle2::onEnabled() {
    engine::UiRect *line = _line.get(), *player = _player.get(), *record = _record.get();
    if (!line || !player || !record) {
        engine::Log::error("LevelProgressionStyle2 " + object().path() + ": needs _line, _player and _record");
        return;
    }
    // The end positions leave out half a marker's width: a line of 200 with a marker of 20 gives
    // 190.
    _playerValue = line->size().x - 0.5f * player->size().x;
    _recordValue = line->size().x - 0.5f * record->size().x;
}

engine::Vec2 LevelProgressionStyle2::_getPosition(float percent, const engine::UiRect& item, float value) const {
    // Only x follows the progress; y keeps its current value.
    return {std::clamp(percent, 0.f, 1.f) * value, item.anchoredPosition().y};
}

void LevelProgressionStyle2::ChangeProgression(float percent) {
    if (engine::UiRect* p = _player.get()) p->setAnchoredPosition(_getPosition(percent, *p, _playerValue));
}

void LevelProgressionStyle2::ChangeRecord(float percent) {
    if (engine::UiRect* r = _record.get()) r->setAnchoredPosition(_getPosition(percent, *r, _recordValue));
}

// An empty span (end equal to start) reads as no progress rather than a division by zero: the
// clamp would take a NaN through unchanged and lose the marker.
namespace {
// The span may be negative: from 20 to 0, position 15 gives -5 / -20 = 0.25.
float fraction(float position, float endPosition, float startPosition) {
    const float span = endPosition - startPosition;
    return span == 0 ? 0.f : (position - startPosition) / span;
}
}  // namespace

void LevelProgressionStyle2::ChangeProgression(float playerPosition, float endPosition, float startPosition) {
    ChangeProgression(fraction(playerPosition, endPosition, startPosition));
}

void LevelProgressionStyle2::ChangeRecord(float recordPosition, float endPosition, float startPosition) {
    ChangeRecord(fraction(recordPosition, endPosition, startPosition));
}

void StartBoostItem::SetBoostLevel(int level) {
    if (engine::Text* t = boostLevel.get()) t->setText(std::to_string(level) + "LVL");
    else engine::Log::error("StartBoostItem " + object().path() + ": no boostLevel text");
}

void StartBoostItem::SetBoostPrice(int price) {
    if (engine::Text* t = boostPrice.get()) t->setText(std::to_string(price));
    else engine::Log::error("StartBoostItem " + object().path() + ": no boostPrice text");
}

void CounterDisplay::onEnabled() {
    if (engine::SharedInt* v = source.get()) SetCount(v->Value());
}

void CounterDisplay::SetCount(int count) {
    // The index is cast to int so that a negative count hides every icon; an unsigned comparison
    // would show them all.
    if (engine::SceneObject* row = icons.get())
        for (std::size_t i = 0; i < row->childCount(); ++i) row->child(i)->SetActive(static_cast<int>(i) < count);
    if (engine::Text* t = label.get()) t->setText(std::to_string(count));
}

void KillProgress::onEnabled() {
    engine::SharedInt* v = enemies.get();
    if (!v) {
        engine::Log::error("KillProgress " + object().path() + ": no enemies counter");
        return;
    }
    // The total restarts before the first refresh, so a maximum from an earlier activation does
    // not carry over.
    total_ = 0;
    engine::Ref<KillProgress> self(this);
    // The callback holds a Ref and checks it on each call instead of capturing a raw this.
    subscription_ = v->subscribe([self] {
        if (KillProgress* k = self.get()) k->refresh();
    });
    refresh();
}

void KillProgress::onDisabled() { subscription_ = {}; }

void KillProgress::refresh() {
    engine::SharedInt* v = enemies.get();
    LevelProgressionStyle2* p = progress.get();
    if (!v || !p) return;
    // A negative counter is read as 0, which keeps the fraction at 1 or below.
    const int left = std::max(v->Value(), 0);
    // With a total of 10 and 7 left the track shows 0.3; if the counter then rises to 12, the
    // total becomes 12 and the track returns to 0.
    total_ = std::max(total_, left);
    p->ChangeProgression(total_ == 0 ? 0.f : static_cast<float>(total_ - left) / static_cast<float>(total_));
}

void StartLevelCanvas::onEnabled() {
    LocalizedText* text = LevelNumber.get();
    if (!text) {
        engine::Log::error("StartLevelCanvas " + object().path() + ": no LevelNumber text to show the level in");
        return;
    }
    // The key stays the same; the call attaches the transform, which reads the user at each lookup
    // and falls back to level 1 without one.
    text->ChangeKey(text->LocaleKey(), [](const std::string& s) {
        const UserData* user = AppData::User();
        return replaceToken(s, "{NUMBER}", std::to_string(user ? user->Level.Value() : 1));
    });
}

}  // namespace game
