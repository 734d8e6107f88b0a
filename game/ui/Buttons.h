#pragma once
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/object/SceneObject.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Pointer.h"
#include "game/events/GameEvent.h"
#include "game/ui/LocalizedText.h"

namespace game {

// A button with an on/off state; while off, an overlay is shown over it. The click itself is
// wired in data (a Clickable on the same object).
class StateButton : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ForegroundOpacity;

    bool State() const { return state; }
    void State(bool value);
    // Bindable forms of the setter.
    void SetState(bool value) { State(value); }
    void ToggleState() { State(!State()); }
    nlohmann::json dumpState() const override;

protected:
    bool state = true;
};

// A state button whose foreground sinks while the pointer is held on it and rises when released,
// moved in physics steps so the full travel takes about 0.05 s.
class PressButton : public StateButton,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerCancelHandler {
public:
    engine::Ref<engine::SceneObject> Foreground;
    float DropHeight = 0;  // in the foreground's parent's units

    void OnPointerDown(const engine::PointerEventData& eventData) override;
    void OnPointerUp(const engine::PointerEventData& eventData) override;
    void OnPointerCancel(const engine::PointerEventData& eventData) override;
    bool buttonPressed() const { return ButtonPressed; }

protected:
    void onCreated() override;
    void onFixedUpdate() override { UpdatePressedPosition(); }

private:
    void UpdatePressedPosition();
    bool ButtonPressed = false;
    float StartLocalY = 0;
    float EndLocalY = 0;
    float Force = 0.1f;
};

// A press button with a localized title that shows its state: "{STATE}" becomes the text of the
// key "Off" while the state is on and of "On" while it is off (the word for what a tap does).
class TertiaryButton : public PressButton {
public:
    engine::Ref<engine::SceneObject> content;
    engine::Ref<LocalizedText> titleText;
    engine::Ref<engine::SceneObject> title;
    engine::Ref<engine::SceneObject> TitleIcon;
    engine::Ref<engine::SceneObject> Icon;
    engine::Ref<engine::SceneObject> connector;

    engine::SceneObject* Content() const { return content.get(); }
    engine::SceneObject* Connector() const { return connector.get(); }
    LocalizedText* TitleText() const { return titleText.get(); }
    engine::SceneObject* Title() const { return title.get(); }

    bool State() const { return StateButton::State(); }
    void State(bool value);
    void SetState(bool value) { State(value); }
    void ToggleState() { State(!State()); }
    void ChangeIconRotation(float angle);

protected:
    void onStart() override;
};

// Raises OnAim when pressed and ReleaseAim when released; aiming and firing hang on the events.
// A press the platform lost (the window's focus went, the system took the finger) raises
// CancelAim instead: the aim ends, and no shot is fired that the player never let go of.
class AimButton : public engine::Component,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler,
                  public engine::IPointerCancelHandler {
public:
    engine::Ref<GameEvent> OnAim;
    engine::Ref<GameEvent> ReleaseAim;
    engine::Ref<GameEvent> CancelAim;

    void OnPointerDown(const engine::PointerEventData& eventData) override;
    void OnPointerUp(const engine::PointerEventData& eventData) override;
    void OnPointerCancel(const engine::PointerEventData& eventData) override;
    bool held() const { return held_; }
    nlohmann::json dumpState() const override { return {{"held", held_}}; }

protected:
    // Hidden while held (the level ends under the player's finger): released there and then, as
    // the pointer-up that will never reach it would have.
    void onDisabled() override;

private:
    void release();
    bool held_ = false;
};

// Restarts the tween on its object every time the object is enabled, so that a panel animates
// each time its screen is shown (also when an already shown screen is shown again).
class TweenOnEnable : public engine::Component {
protected:
    void onCreated() override;
    void onEnabled() override;

private:
    engine::Ref<engine::TweenAnimation> doAnimation;
};

// The sound setting on a TertiaryButton, as the vibration toggle holds its own: shown when enabled,
// flipped and stored by a tap. The setting silences the engine's output (every sound and the
// music alike), so what plays keeps its timing and nothing has to ask the setting.
class SoundToggle : public engine::Component {
public:
    engine::Ref<TertiaryButton> button;

    void Toggle();
    // Applies the stored setting to the output; the start screen's toggle does it when shown.
    static void ApplyStoredSetting();

protected:
    void onEnabled() override;
};

// The vibration setting on a TertiaryButton: the button shows the stored setting when enabled and
// a tap (its Clickable bound to Toggle) flips and stores it.
class VibrationToggle : public engine::Component {
public:
    engine::Ref<TertiaryButton> button;

    void Toggle();

protected:
    void onEnabled() override;
};

}  // namespace game
