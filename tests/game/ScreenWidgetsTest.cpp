/*
 * Boots a small game with English and Spanish tables and drives the menu and HUD widgets through
 * their public calls and, for the aim button, through pushed pointer events. Most tests build
 * their object switched off, assign the widget's fields, then switch it on, so the widget finds
 * its parts in place when it is enabled. Time advances through the fixture's two steppers, one for
 * ordinary frames and one for the fixed physics step. The current language is shared through the
 * localization manager, so a switch reaches titles that are already showing.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/UiRect.h"
#include "game/events/GameEvent.h"
#include "game/localization/LocalizationManager.h"
#include "game/ui/Buttons.h"
#include "game/ui/HudWidgets.h"
#include "tests/support/CanvasRun.h"

using engine::SceneObject;
using engine::UiRect;
using engine::Vec2;

namespace {

// A booted game with a two-language table, and a root canvas to hang widgets on.
class Widgets : public CanvasRun {
protected:
    void SetUp() override {
        boot({{"English.xml", R"(<Language ID="10"><T key="Vibration">Vibration: {STATE}</T>
                 <T key="On">On</T><T key="Off">Off</T><T key="Plain">Sound</T></Language>)"},
              {"Spanish.xml", R"(<Language ID="34"><T key="Vibration">Vibración: {STATE}</T>
                 <T key="On">Activada</T><T key="Off">Desactivada</T><T key="Plain">Sonido</T></Language>)"}},
             R"([{"name": "Idle", "length": 1}, {"name": "LevelProgression", "length": 1, "loop": false}])");
    }
    // Anchored at the left middle of its parent, as the widgets' rows lay their children.
    UiRect* rect(SceneObject* parent, const std::string& name, Vec2 size) {
        // The qualified name calls the base helper; without it this override would call itself
        // without end.
        UiRect* r = CanvasRun::rect(parent, name, size);
        r->anchorMin = r->anchorMax = {0, 0.5f};
        return r;
    }
    void frame() { run.engine().step(1.0 / 60); }
    // Steps by exactly one fixed interval, so the press button tests can count its movement step
    // by step.
    void physicsStep() { run.engine().step(run.engine().clock().fixedDeltaTime); }
};

TEST_F(Widgets, AStateButtonShowsItsOverlayWhileOff) {
    SceneObject* o = off("Button");
    SceneObject* overlay = run.engine().createObject("Overlay", o);
    auto* b = o->addComponent<game::StateButton>();
    b->ForegroundOpacity = overlay;
    o->setActive(true);
    EXPECT_TRUE(overlay->activeSelf()) << "the default state does not touch the overlay";
    // The overlay works the opposite way to the state: it is shown for false and hidden for true.
    b->State(false);
    EXPECT_FALSE(b->State());
    EXPECT_TRUE(overlay->activeSelf());
    b->State(true);
    EXPECT_FALSE(overlay->activeSelf());
    b->ToggleState();
    EXPECT_TRUE(overlay->activeSelf());
}

TEST_F(Widgets, ATertiaryButtonShowsTheWordOfWhatATapDoesAndKeepsItAcrossALanguageSwitch) {
    SceneObject* o = off("Toggle");
    auto* b = o->addComponent<game::TertiaryButton>();
    b->ForegroundOpacity = run.engine().createObject("Overlay", o);
    auto* title = run.engine().createObject("Title", o)->addComponent<game::LocalizedText>();
    title->localeKey = "Vibration";
    b->titleText = title;
    o->setActive(true);
    // The word names the result of the next tap, so a button that is on reads Off. It takes the
    // place of {STATE} in the localized title.
    b->State(true);
    EXPECT_EQ(title->text, "Vibration: Off");
    b->State(false);
    EXPECT_EQ(title->text, "Vibration: On");
    // Only the title is looked up again in Spanish; the word put into it stays English until the
    // state is next written.
    game::LocalizationManager::SetLanguageId(34);
    EXPECT_EQ(title->text, "Vibración: On") << "the word was captured in English when the state was written";
    // The state goes from false to true, and writing it fetches the word again, now in Spanish.
    b->ToggleState();
    EXPECT_EQ(title->text, "Vibración: Desactivada");

    title->ChangeKey("Plain");
    EXPECT_EQ(title->text, "Sonido") << "a title without the placeholder is shown unchanged";
}

TEST_F(Widgets, ATertiaryButtonWithoutTitleIconGivesItsTitleAFixedSize) {
    SceneObject* o = off("Toggle");
    auto* b = o->addComponent<game::TertiaryButton>();
    SceneObject* icon = run.engine().createObject("TitleIcon", o);
    // An inactive title icon is what selects the fixed-size layout, so it is switched off before
    // the button is enabled.
    icon->setActive(false);
    UiRect* titleRect = rect(o, "Title", {120, 40});
    auto* title = titleRect->object().addComponent<game::LocalizedText>();
    auto* fitter = titleRect->object().addComponent<engine::ContentSizeFitter>();
    b->titleText = title;
    b->TitleIcon = icon;
    o->setActive(true);
    frame();
    // The fitter has to be off, or it could size the title to its text again and undo the fixed
    // size.
    EXPECT_FALSE(fitter->enabled());
    EXPECT_EQ(titleRect->size(), Vec2(300, 50));
}

TEST_F(Widgets, APressButtonSinksInThreeStepsAndComesBack) {
    SceneObject* o = off("Press");
    SceneObject* fg = run.engine().createObject("Foreground", o);
    fg->setLocalPosition({0, 5, 0});
    auto* b = o->addComponent<game::PressButton>();
    b->Foreground = fg;
    b->DropHeight = 10;  // Force = 10 / (0.05 / 0.02) = 4 per step
    o->setActive(true);
    const engine::PointerEventData data;
    b->OnPointerDown(data);
    // From 5 the foreground drops 4 a step to 1, -3 and -7, then holds. The travel time of 0.05 s
    // is 2.5 steps, so it takes three whole ones and covers 12 rather than 10.
    for (float y : {1.f, -3.f, -7.f, -7.f}) {
        physicsStep();
        EXPECT_FLOAT_EQ(fg->localPosition().y, y);
    }
    b->OnPointerUp(data);
    for (float y : {-3.f, 1.f, 5.f, 5.f}) {
        physicsStep();
        EXPECT_FLOAT_EQ(fg->localPosition().y, y);
    }
    // Both events arrive before a physics step, and movement happens only in those steps, so the
    // foreground is still at rest afterwards.
    b->OnPointerDown(data);
    b->OnPointerUp(data);
    physicsStep();
    EXPECT_FLOAT_EQ(fg->localPosition().y, 5) << "a press and release between two steps moves nothing";
    b->OnPointerDown(data);
    physicsStep();
    // One step down has taken it from 5 to 1, so one step up is enough to return.
    b->OnPointerCancel(data);
    physicsStep();
    EXPECT_FLOAT_EQ(fg->localPosition().y, 5) << "a lost press comes back up as a release does";
}

TEST_F(Widgets, APressButtonWithNoDropNeverMoves) {
    SceneObject* o = off("Press");
    SceneObject* fg = run.engine().createObject("Foreground", o);
    auto* b = o->addComponent<game::PressButton>();
    b->Foreground = fg;
    // DropHeight keeps its default here. Five steps are more than the three a full press takes
    // above, so a late movement would show too.
    o->setActive(true);
    b->OnPointerDown({});
    for (int i = 0; i < 5; ++i) physicsStep();
    EXPECT_FLOAT_EQ(fg->localPosition().y, 0);
}

TEST_F(Widgets, TheAimButtonRaisesOnceForEachPressAndEachRelease) {
    // The event assets are written before they are loaded by name.
    run.content.write("Aim", R"({"type": "GameEvent"})");
    run.content.write("Release", R"({"type": "GameEvent"})");
    auto* aim = run.engine().assets().load<game::GameEvent>("Aim");
    auto* release = run.engine().assets().load<game::GameEvent>("Release");
    UiRect* r = rect(canvas, "AimButton", {200, 200});
    // Moves the button from the fixture's left middle to the centre of the canvas, where the
    // pointer events at (540, 960) land.
    r->anchorMin = r->anchorMax = {0.5f, 0.5f};
    r->object().addComponent<engine::Image>();
    auto* b = r->object().addComponent<game::AimButton>();
    b->OnAim = aim;
    b->ReleaseAim = release;
    auto* input = run.engine().subsystem<engine::InputSubsystem>();
    input->push({engine::PointerEvent::Kind::Down, {540, 960}});
    // Holding for ten frames must not raise the aim event again.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(aim->raiseCount(), 1);
    EXPECT_EQ(release->raiseCount(), 0);
    input->push({engine::PointerEvent::Kind::Up, {540, 960}});
    frame();
    EXPECT_EQ(aim->raiseCount(), 1);
    EXPECT_EQ(release->raiseCount(), 1);

    // A lost press: CancelAim, not ReleaseAim, and an up after it releases nothing.
    run.content.write("Cancel", R"({"type": "GameEvent"})");
    auto* cancel = run.engine().assets().load<game::GameEvent>("Cancel");
    b->CancelAim = cancel;
    input->push({engine::PointerEvent::Kind::Down, {540, 960}});
    frame();
    input->push({engine::PointerEvent::Kind::Cancel, {540, 960}});
    frame();
    // The cancel has already ended the hold, so the up that follows finds no press to release.
    EXPECT_FALSE(b->held());
    input->push({engine::PointerEvent::Kind::Up, {540, 960}});
    frame();
    // The counts run on from the first press: two aims in all, one ended by a release and one by a
    // cancel.
    EXPECT_EQ(aim->raiseCount(), 2);
    EXPECT_EQ(cancel->raiseCount(), 1);
    EXPECT_EQ(release->raiseCount(), 1);
}

TEST_F(Widgets, TweenOnEnableRestartsTheTweenEachTimeTheObjectIsEnabled) {
    UiRect* r = rect(canvas, "Panel", {100, 100});
    SceneObject* o = &r->object();
    // Switched off while the tween is set up, so that the first enabling comes after its values
    // are in place.
    o->setActive(false);
    auto* anim = o->addComponent<engine::TweenAnimation>();
    anim->animationType = engine::TweenAnimationType::Scale;
    anim->endValue = {2, 2, 2};
    anim->duration = 1;
    // With automatic play off, it is enabling the object that starts the tween.
    anim->autoPlay = false;
    o->addComponent<game::TweenOnEnable>();
    o->setActive(true);
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_NE(anim->tween(), nullptr);
    // Thirty frames of a sixtieth are 0.5 s; the tolerance is a little over one frame.
    EXPECT_NEAR(anim->tween()->elapsed(), 0.5f, 0.02f);
    o->setActive(false);
    o->setActive(true);
    // No frame is stepped in between, so the rewind must happen during the enabling itself.
    EXPECT_EQ(anim->tween()->elapsed(), 0.f);
    EXPECT_FLOAT_EQ(o->localScale().x, 1) << "rewound to the start value";
    for (int i = 0; i < 90; ++i) frame();
    EXPECT_TRUE(anim->tween()->isComplete());
    o->setActive(false);
    o->setActive(true);
    EXPECT_TRUE(anim->tween()->isPlaying()) << "a completed tween survives and plays again";
    // A tween that removed itself on completion could not be restarted by the next enabling.
    EXPECT_FALSE(anim->tween()->autoKill());
}

TEST_F(Widgets, TheProgressTrackPutsItsMarkersBetweenZeroAndFullProgress) {
    SceneObject* o = off("Progress");
    o->addComponent<UiRect>()->setSizeDelta({400, 40});
    auto* w = o->addComponent<game::LevelProgressionStyle2>();
    UiRect* line = rect(o, "Line", {400, 10});
    UiRect* player = rect(o, "Player", {40, 40});
    UiRect* record = rect(o, "Record", {20, 20});
    // A y other than zero lets the test see that progress leaves the height alone.
    player->setAnchoredPosition({0, 7});
    w->_line = line;
    w->_player = player;
    w->_record = record;
    o->setActive(true);
    w->ChangeProgression(1);
    // The marker's range is the line's width less half its own: 400 - 20 = 380 for the player and
    // 400 - 10 = 390 for the record.
    EXPECT_EQ(player->anchoredPosition(), Vec2(380, 7)) << "only x moves";
    w->ChangeProgression(-0.2f);
    EXPECT_EQ(player->anchoredPosition().x, 0);
    w->ChangeProgression(1.5f);
    EXPECT_EQ(player->anchoredPosition().x, 380);
    // The arguments are the current value, the end and the start: (15 - 10) / (20 - 10) = 0.5, and
    // half of 380 is 190.
    w->ChangeProgression(15, 20, 10);
    EXPECT_EQ(player->anchoredPosition().x, 190);
    // (30 - 20) / (40 - 20) is again 0.5, but of the record's range of 390, hence 195.
    w->ChangeRecord(30, 40, 20);
    EXPECT_EQ(record->anchoredPosition().x, 195);
    EXPECT_EQ(player->anchoredPosition().x, 190) << "the record leaves the player marker alone";
    // Start and end are equal, so the division by the span has to be avoided; the marker goes to
    // the start.
    w->ChangeProgression(5, 5, 5);
    EXPECT_EQ(player->anchoredPosition().x, 0) << "an empty span reads as no progress";
}

TEST_F(Widgets, TheAnimatedProgressIgnoresChangesWhileItsAnimatorIsOff) {
    SceneObject* o = off("Progress");
    auto* animator = o->addComponent<engine::Animator>();
    animator->setController(run.engine().assets().load<engine::AnimatorController>("Progress"));
    auto* w = o->addComponent<game::LevelProgressionStyle1>();
    w->ProgressionAnimator = animator;
    o->setActive(true);
    frame();
    EXPECT_EQ(animator->currentStateName(), "LevelProgression");
    // At speed zero the clip does not advance by itself, and its position is set by the progress
    // alone.
    EXPECT_EQ(animator->getSpeed(), 0);
    w->ChangeProgression(0.4f);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.4f) << "held where it was set";
    animator->setEnabled(false);
    // Dropped, not queued, because the animator is disabled at this moment.
    w->ChangeProgression(0.9f);
    animator->setEnabled(true);
    o->setActive(false);
    o->setActive(true);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0) << "re-enabling shows no progress; the change was not kept";
}

TEST_F(Widgets, TheBoostTextsShowLevelAndPrice) {
    SceneObject* o = off("Boost");
    auto* item = o->addComponent<game::StartBoostItem>();
    auto* level = run.engine().createObject("Level", o)->addComponent<engine::Text>();
    auto* price = run.engine().createObject("Price", o)->addComponent<engine::Text>();
    item->boostLevel = level;
    item->boostPrice = price;
    o->setActive(true);
    item->SetBoostLevel(12);
    item->SetBoostPrice(250);
    // The suffix follows the level number without a space, while the price is the bare number.
    EXPECT_EQ(level->text, "12LVL");
    EXPECT_EQ(price->text, "250");
}

}  // namespace
