/*
 * Implements the buttons of the interface and the components that drive them. StateButton keeps a
 * value and its overlay, PressButton moves a foreground while pressed, and TertiaryButton builds
 * on both with a localized title. VibrationToggle and SoundToggle flip a stored setting and show
 * it through a TertiaryButton's State. AimButton turns pointer events into game events, with held_
 * deciding whether a press is still open. TweenOnEnable stands alone and replays its object's
 * tween at each enable.
 */
#include "game/ui/Buttons.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSubsystem.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/UiRect.h"
#include "game/app/AppData.h"
#include "game/localization/LocalizationManager.h"

namespace game {
namespace {
// Set-up slips name the object and the missing reference; the button then does what it can.
bool missing(const engine::Component& c, const char* type, const char* field, const void* ref) {
    // Returns true for a null reference, after logging it, so callers can use the result directly
    // as their guard.
    if (ref) return false;
    engine::Log::error(std::string(type) + " " + c.object().path() + ": no " + field + " set");
    return true;
}
}  // namespace

void StateButton::State(bool value) {
    // Stored before the overlay check, so dumpState reports the right value even when no overlay
    // is set.
    state = value;
    engine::SceneObject* overlay = ForegroundOpacity.get();
    if (missing(*this, "StateButton", "ForegroundOpacity", overlay)) return;
    overlay->SetActive(!value);
}

nlohmann::json StateButton::dumpState() const { return {{"state", state}}; }

// --- PressButton --------------------------------------------------------------------------------

void PressButton::onCreated() {
    engine::SceneObject* fg = Foreground.get();
    if (missing(*this, "PressButton", "Foreground", fg)) return;
    StartLocalY = fg->localPosition().y;
    EndLocalY = StartLocalY - DropHeight;
    // Force is the distance moved per call of UpdatePressedPosition, sized to cover DropHeight in
    // 0.05 seconds of fixed steps. With a drop of 10 and a step of 0.02 that is 10 / 2.5 = 4
    // units.
    Force = DropHeight / static_cast<float>(0.05 / engine::Time::fixedDeltaTime());
}

// The pointer handlers only record the press; the foreground moves later, in
// UpdatePressedPosition. A cancel counts as a release, so a lost pointer does not leave the button
// down.
void PressButton::OnPointerDown(const engine::PointerEventData&) { ButtonPressed = true; }
void PressButton::OnPointerUp(const engine::PointerEventData&) { ButtonPressed = false; }
void PressButton::OnPointerCancel(const engine::PointerEventData&) { ButtonPressed = false; }

void PressButton::UpdatePressedPosition() {
    engine::SceneObject* fg = Foreground.get();
    if (!fg) return;
    engine::Vec3 p = fg->localPosition();
    // The limit is tested before the step, so the foreground can come to rest less than one step
    // past it. From 0 with an end of -10 and a Force of 4 it goes to -4, -8, -12 and stops, then
    // returns through -8 and -4 to 0.
    if (ButtonPressed && p.y > EndLocalY) p.y -= Force;
    else if (!ButtonPressed && p.y < StartLocalY) p.y += Force;
    else return;
    fg->setLocalPosition(p);
}

// --- TertiaryButton -----------------------------------------------------------------------------

void TertiaryButton::State(bool value) {
    StateButton::State(value);
    LocalizedText* t = titleText.get();
    if (missing(*this, "TertiaryButton", "titleText", t)) return;
    const std::string stateString = LocalizationManager::GetText(value ? "Off" : "On");
    // The title keeps its own key and only the {STATE} token in its text is filled in. The word is
    // captured by value because the callback must not depend on this call's local string.
    t->ChangeKey(t->LocaleKey(), [stateString](const std::string& s) { return replaceToken(s, "{STATE}", stateString); });
}

void TertiaryButton::ChangeIconRotation(float angle) {
    engine::SceneObject* icon = Icon.get();
    if (missing(*this, "TertiaryButton", "Icon", icon)) return;
    icon->setLocalEulerAngles({0, angle, 0});
}

void TertiaryButton::onStart() {
    PressButton::onStart();
    engine::SceneObject* iconObject = TitleIcon.get();
    // The fixed title size below applies only when the title icon is inactive; with a visible icon
    // the layout stays as it was set up.
    if (missing(*this, "TertiaryButton", "TitleIcon", iconObject) || iconObject->activeSelf()) return;
    LocalizedText* t = titleText.get();
    if (missing(*this, "TertiaryButton", "titleText", t)) return;
    auto* fitter = t->object().getComponent<engine::ContentSizeFitter>();
    auto* rect = t->object().getComponent<engine::UiRect>();
    if (!fitter || !rect) {
        engine::Log::error("TertiaryButton " + object().path() + ": the title " + t->object().path() +
                           " needs a ContentSizeFitter and a UiRect for its fixed size");
        return;
    }
    // The fitter goes off first, since it would otherwise size the rect to its content again and
    // undo the 300 by 50 set here.
    fitter->setEnabled(false);
    rect->setSizeWithCurrentAnchors(engine::Axis::Horizontal, 300);
    rect->setSizeWithCurrentAnchors(engine::Axis::Vertical, 50);
}

// --- AimButton ----------------------------------------------------------------------------------

void AimButton::OnPointerDown(const engine::PointerEventData&) {
    // held_ marks a press that has not ended yet. Release and cancel both clear it, so one press
    // ends in at most one of ReleaseAim and CancelAim.
    held_ = true;
    if (GameEvent* e = OnAim.get(); !missing(*this, "AimButton", "OnAim", e)) e->Raise();
}

// A pointer-up after the hide already released the button is not a second release.
void AimButton::OnPointerUp(const engine::PointerEventData&) {
    if (held_) release();
}

void AimButton::OnPointerCancel(const engine::PointerEventData&) {
    if (!held_) return;
    // Cleared before the event is raised: if a listener hides the button, onDisabled then finds no
    // hold and does not add a ReleaseAim to the CancelAim.
    held_ = false;
    if (GameEvent* e = CancelAim.get(); !missing(*this, "AimButton", "CancelAim", e)) e->Raise();
}

// Only a hide: a button torn down with its scene (a reload, the game closing) keeps its object
// active to the end and has nothing left to aim for.
void AimButton::onDisabled() {
    if (held_ && !object().activeInHierarchy()) release();
    // Drops a hold that ended without an event, so the button starts unpressed when it is enabled
    // again.
    held_ = false;
}

void AimButton::release() {
    held_ = false;
    if (GameEvent* e = ReleaseAim.get(); !missing(*this, "AimButton", "ReleaseAim", e)) e->Raise();
}

// --- TweenOnEnable ------------------------------------------------------------------------------

void TweenOnEnable::onCreated() {
    auto* anim = object().getComponent<engine::TweenAnimation>();
    if (!anim) {
        engine::Log::error("TweenOnEnable " + object().path() + ": needs a TweenAnimation on the same object");
        return;
    }
    doAnimation = anim;
    // The tween has to outlive its first run, because onEnabled rewinds and plays the same one
    // each time.
    anim->autoKill = false;
    anim->isRecyclable = true;
    // A tween that already exists is given the same settings directly, as well as the component's
    // fields.
    if (anim->hasTween())
        if (engine::Tween* t = anim->tween()) t->setAutoKill(false).setRecyclable(true);
}

void TweenOnEnable::onEnabled() {
    engine::TweenAnimation* anim = doAnimation.get();
    if (!anim) return;
    // Rewinding first makes each enable start from the beginning, even if the last run finished or
    // was cut short.
    anim->Rewind();
    anim->Play();
}

// --- VibrationToggle ----------------------------------------------------------------------------

void VibrationToggle::onEnabled() {
    TertiaryButton* b = button.get();
    const SettingsData* settings = AppData::Settings();
    if (missing(*this, "VibrationToggle", "button", b) || !settings) return;
    b->State(settings->WithVibration.Value());
}

void VibrationToggle::Toggle() {
    TertiaryButton* b = button.get();
    SettingsData* settings = AppData::Settings();
    // Without a button or settings nothing is flipped, so the stored value cannot change without
    // the button showing it. SoundToggle differs: there the sound still switches when the button
    // is missing.
    if (missing(*this, "VibrationToggle", "button", b) || !settings) return;
    const bool on = !settings->WithVibration.Value();
    settings->WithVibration.Value(on);
    b->State(on);
}

// --- SoundToggle --------------------------------------------------------------------------------

void SoundToggle::ApplyStoredSetting() {
    const SettingsData* settings = AppData::Settings();
    // With no settings, engine or audio subsystem the mixer is left as it is. The flag is inverted
    // on the way: WithSound false becomes setMuted(true).
    if (!settings || !engine::Engine::exists()) return;
    if (auto* audio = engine::Engine::current().subsystem<engine::AudioSubsystem>())
        audio->mixer().setMuted(!settings->WithSound.Value());
}

void SoundToggle::onEnabled() {
    // Runs before the button check, so the stored choice reaches the mixer even when no button is
    // set.
    ApplyStoredSetting();
    TertiaryButton* b = button.get();
    const SettingsData* settings = AppData::Settings();
    if (missing(*this, "SoundToggle", "button", b) || !settings) return;
    b->State(settings->WithSound.Value());
}

void SoundToggle::Toggle() {
    SettingsData* settings = AppData::Settings();
    if (!settings) return;
    // The new value must be stored first, because ApplyStoredSetting takes no argument and reads
    // it back from the settings.
    settings->WithSound.Value(!settings->WithSound.Value());
    ApplyStoredSetting();
    if (TertiaryButton* b = button.get(); !missing(*this, "SoundToggle", "button", b))
        b->State(settings->WithSound.Value());
}

}  // namespace game
