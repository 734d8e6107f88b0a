/*
 * Describes the screen and widget classes to the engine's reflection, giving the names, tooltips,
 * units and bounds of their fields and the methods that can be bound by name. Nearly all of it is
 * written out by hand, one chain per class, where a tooltip, unit or bound follows the field it
 * belongs to. CanvasManager is the exception: its screen operations and the CanvasItem members
 * come from generated code in its header. Run-time state such as timers and pressed flags is left
 * out.
 */
#include "game/ui/ScreenTypes.h"

#include "engine/data/Reflection.h"
#include "game/ui/AimHelp.h"
#include "game/ui/Buttons.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/HudWidgets.h"
#include "game/ui/LevelRun.h"
#include "game/ui/RightToLeft.h"

namespace game {

// Each string repeats the C++ member's name but is separate from it: renaming a member breaks the
// build here until the pointer is changed, while the string, by which data refers to the member,
// can stay as it is.
void registerScreenTypes() {
    using engine::reflect;
    // Kept in a variable, unlike the other classes, because _bindGenerated must add its methods to
    // the same builder before the hand-written fields follow.
    auto manager = reflect<CanvasManager>("CanvasManager");
    manager.base<engine::Asset>();
    // Receives the name and number of each CanvasItem member: StartLevel 0, CompleteLevel 1,
    // FailedLevel 2, PlayingLevel 3.
    std::vector<std::pair<std::string, std::int64_t>> items;
    // One call does two jobs: it registers the Active and Deactive method pair of each screen on
    // the manager and fills items. A screen added by the generator therefore needs no edit here.
    CanvasManager::_bindGenerated(manager, items);
    // Has to come after _bindGenerated, since items is empty until then.
    engine::reflectEnum<CanvasItem>("CanvasItem", items);
    // The numbers follow list order, which is why the tooltips forbid reordering: swapping the
    // first two screens would make 0 mean CompleteLevel, and a value stored as a number would then
    // name the wrong screen.
    manager.field("_hideInHierarchy", &CanvasManager::_hideInHierarchy)
        .spacer()
        .tooltip("Never change the order of the list. After change the list, click on \"Generate File\" "
                 "(game-tools generate-screens). Keep the root object out of the editor's hierarchy.")
        .field("canvas", &CanvasManager::canvas)
        .spacer()
        .tooltip("The screens, each on a layer; the order defines the CanvasItem values: never reorder it.")
        .field("initialCanvas", &CanvasManager::initialCanvas)
        .spacer()
        .tooltip("The screens visible after every scene load.");

    // Canvas refers to the template, not to the instance made from it. ActiveCanvas is a list, so
    // one panel can belong to several screens. Only the Asset base is named; the ILoadable side,
    // with its priority and Load, is not part of the description.
    reflect<CanvasPanel>("CanvasPanel")
        .base<engine::Asset>()
        .field("Canvas", &CanvasPanel::Canvas)
        .tooltip("Template of the panel's UI, instantiated once at start-up.")
        .field("ActiveCanvas", &CanvasPanel::ActiveCanvas)
        .tooltip("The screens this panel belongs to.");

    // The C++ base is Singleton, but the base given here is engine::Component, so Singleton needs
    // no registration of its own. The same holds for LevelProgressionStyle2.
    reflect<LevelProgressionStyle1>("LevelProgressionStyle1")
        .base<engine::Component>()
        .field("ProgressionAnimator", &LevelProgressionStyle1::ProgressionAnimator)
        .tooltip("Animator with the state \"LevelProgression\", held at the progress as normalized time.")
        .method("ChangeProgression", &LevelProgressionStyle1::ChangeProgression);
    // ChangeProgression and ChangeRecord each have a second overload taking three positions, so
    // the casts are needed to pick the one that takes a single share. The three-position forms can
    // be called from code only.
    reflect<LevelProgressionStyle2>("LevelProgressionStyle2")
        .base<engine::Component>()
        .field("_line", &LevelProgressionStyle2::_line)
        .tooltip("The track; x = 0 of a marker is the empty position.")
        .field("_player", &LevelProgressionStyle2::_player)
        .tooltip("The player's marker.")
        .field("_record", &LevelProgressionStyle2::_record)
        .tooltip("The record marker.")
        .method("ChangeProgression", static_cast<void (LevelProgressionStyle2::*)(float)>(
                                         &LevelProgressionStyle2::ChangeProgression))
        .method("ChangeRecord",
                static_cast<void (LevelProgressionStyle2::*)(float)>(&LevelProgressionStyle2::ChangeRecord));
    // Both setters take a plain int, so a binding passes the number and the item does the
    // formatting.
    reflect<StartBoostItem>("StartBoostItem")
        .base<engine::Component>()
        .field("boostLevel", &StartBoostItem::boostLevel)
        .tooltip("Shows the boost's level, as 3LVL.")
        .field("boostPrice", &StartBoostItem::boostPrice)
        .tooltip("Shows the boost's price.")
        .method("SetBoostLevel", &StartBoostItem::SetBoostLevel)
        .method("SetBoostPrice", &StartBoostItem::SetBoostPrice);
    // The display gets its count in two ways: SetCount, bound to a listener, for changes while it
    // is shown, and source for the value at the moment it is enabled.
    reflect<CounterDisplay>("CounterDisplay")
        .base<engine::Component>()
        .field("icons", &CounterDisplay::icons)
        .tooltip("Parent of the icons; the first count of its children are shown.")
        .field("label", &CounterDisplay::label)
        .tooltip("Text that shows the number.")
        .field("source", &CounterDisplay::source)
        .tooltip("Counter read each time the display is enabled.")
        .method("SetCount", &CounterDisplay::SetCount);
    // Has no methods to bind, because it subscribes to the counter itself. The total is private
    // run-time state, not a setting.
    reflect<KillProgress>("KillProgress")
        .base<engine::Component>()
        .field("enemies", &KillProgress::enemies)
        .tooltip("The enemies-left counter.")
        .field("progress", &KillProgress::progress)
        .tooltip("The track that shows killed / total.");
    // Only the reference to the title is set in data; the level number is filled in by code.
    reflect<StartLevelCanvas>("StartLevelCanvas")
        .base<engine::Component>()
        .field("LevelNumber", &StartLevelCanvas::LevelNumber)
        .tooltip("Title whose translation holds \"{NUMBER}\", filled with the player's level.");
    // State is both getter and setter under one name, so its address would be ambiguous; SetState
    // and ToggleState are the single-signature forms made for binding. The base comes first here,
    // followed by PressButton and TertiaryButton, each naming the one before it.
    reflect<StateButton>("StateButton")
        .base<engine::Component>()
        .field("ForegroundOpacity", &StateButton::ForegroundOpacity)
        .tooltip("Overlay shown while the state is off.")
        .method("SetState", &StateButton::SetState)
        .method("ToggleState", &StateButton::ToggleState);
    // Adds no methods: pressing arrives through the pointer handler interfaces. The start and end
    // heights of the travel are private and not set in data.
    reflect<PressButton>("PressButton")
        .base<StateButton>()
        .field("Foreground", &PressButton::Foreground)
        .tooltip("The part that sinks while the button is held.")
        .field("DropHeight", &PressButton::DropHeight)
        .tooltip("How far the foreground sinks, in its parent's units.")
        .unit("UI units");
    // SetState and ToggleState are registered again although StateButton has them. They are not
    // virtual, and the inherited versions call StateButton::State, so without these two lines a
    // binding would bypass TertiaryButton's own State setter.
    reflect<TertiaryButton>("TertiaryButton")
        .base<PressButton>()
        .field("content", &TertiaryButton::content)
        .field("titleText", &TertiaryButton::titleText)
        .tooltip("Title whose translation may hold \"{STATE}\": the word of the key \"Off\" while on, \"On\" while off.")
        .field("title", &TertiaryButton::title)
        .field("TitleIcon", &TertiaryButton::TitleIcon)
        .tooltip("Icon beside the title; while it is off, the title keeps a fixed 300 x 50 size.")
        .field("Icon", &TertiaryButton::Icon)
        .tooltip("Icon turned by ChangeIconRotation.")
        .field("connector", &TertiaryButton::connector)
        .method("SetState", &TertiaryButton::SetState)
        .method("ToggleState", &TertiaryButton::ToggleState)
        .method("ChangeIconRotation", &TertiaryButton::ChangeIconRotation);
    // The three fields are events the button raises, so listeners are attached to those events and
    // no method of the button needs binding.
    reflect<AimButton>("AimButton")
        .base<engine::Component>()
        .field("OnAim", &AimButton::OnAim)
        .tooltip("Raised when the button is pressed.")
        .field("ReleaseAim", &AimButton::ReleaseAim)
        .tooltip("Raised when the press ends.")
        .field("CancelAim", &AimButton::CancelAim)
        .tooltip("Raised instead of ReleaseAim when the press is lost without a release (focus lost, a system gesture).");
    // No fields: the tween is held in a private reference and is not chosen in data.
    reflect<TweenOnEnable>("TweenOnEnable").base<engine::Component>();
    // Toggle is what the button's Clickable is bound to. Neither toggle class has a field for the
    // setting's value, since that is stored elsewhere and only shown on the button.
    reflect<VibrationToggle>("VibrationToggle")
        .base<engine::Component>()
        .field("button", &VibrationToggle::button)
        .tooltip("The button that shows the vibration setting.")
        .method("Toggle", &VibrationToggle::Toggle);
    // ApplyStoredSetting is static and is left out, so it can be reached from code but not from a
    // binding.
    reflect<SoundToggle>("SoundToggle")
        .base<engine::Component>()
        .field("button", &SoundToggle::button)
        .tooltip("The button that shows the sound setting.")
        .method("Toggle", &SoundToggle::Toggle);
    // The options are independent and can be combined on one object. With both flags off and no
    // row or column found, the component changes nothing.
    reflect<MirrorForRightToLeft>("MirrorForRightToLeft")
        .base<engine::Component>()
        .field("box", &MirrorForRightToLeft::box)
        .tooltip("The row or column to mirror; empty: the one on this object.")
        .field("flipScale", &MirrorForRightToLeft::flipScale)
        .tooltip("Also turn the object's x scale negative (only for pieces without text).")
        .field("mirrorChildren", &MirrorForRightToLeft::mirrorChildren)
        .tooltip("Also move each child's rectangle to its mirror image (for panels laid out by anchors).");
    // All references may be left empty: without an animator nothing is drawn, without fill or
    // track the bar is skipped, and without marks the colours go unused.
    reflect<AnimatorTrack>("AnimatorTrack")
        .base<engine::Component>()
        .field("animator", &AnimatorTrack::animator)
        .tooltip("The animator whose normalized time the track shows.")
        .field("state", &AnimatorTrack::state)
        .tooltip("The animator's state the track follows.")
        .field("track", &AnimatorTrack::track)
        .tooltip("The full length of the track.")
        .field("fill", &AnimatorTrack::fill)
        .tooltip("Anchored at the track's start; takes the shown share of its width.")
        .field("marks", &AnimatorTrack::marks)
        .tooltip("Parent of the marks spread along the track; each is coloured once reached.")
        .field("reachedColor", &AnimatorTrack::reachedColor)
        .field("aheadColor", &AnimatorTrack::aheadColor);
    // Zero is a valid duration and puts the indicator at the player's level on the first update.
    // Without labels or progression, LevelRun logs an error when enabled and does not move.
    reflect<LevelRun>("LevelRun")
        .base<engine::Component>()
        .field("progression", &LevelRun::progression)
        .tooltip("The indicator moved to the player's level.")
        .field("labels", &LevelRun::labels)
        .tooltip("One child per level of a block, each with a text that shows its number.")
        .field("duration", &LevelRun::duration)
        .min(0)
        .unit("s")
        .tooltip("How long the indicator takes from the level before to the player's.");
    // The lower bound on period keeps it above zero. The three key fields and dragDistance carry
    // no tooltip, so their names are all an editor has to show.
    reflect<AimTutorial>("AimTutorial")
        .base<engine::Component>()
        .field("hand", &AimTutorial::hand)
        .tooltip("The hand, anchored at the aim button's middle; its pivot is the fingertip.")
        .field("caption", &AimTutorial::caption)
        .tooltip("Names the move the hand shows.")
        .field("level", &AimTutorial::level)
        .tooltip("The level that teaches.")
        .field("period", &AimTutorial::period)
        .min(0.1)
        .unit("s")
        .field("dragDistance", &AimTutorial::dragDistance)
        .unit("UI units")
        .field("holdKey", &AimTutorial::holdKey)
        .field("dragKey", &AimTutorial::dragKey)
        .field("releaseKey", &AimTutorial::releaseKey)
        .method("ShotFired", &AimTutorial::ShotFired)
        .method("Pause", &AimTutorial::Pause)
        .method("Resume", &AimTutorial::Resume);
    // The tag is a field, so which objects count as enemies is decided in data.
    reflect<AimHitMarker>("AimHitMarker")
        .base<engine::Component>()
        .field("image", &AimHitMarker::image)
        .tooltip("The crosshair's graphic.")
        .field("color", &AimHitMarker::color)
        .field("hitColor", &AimHitMarker::hitColor)
        .tooltip("While the aim ray is on an enemy.")
        .field("tag", &AimHitMarker::tag)
        .tooltip("What an enemy is tagged.");
}

}  // namespace game
