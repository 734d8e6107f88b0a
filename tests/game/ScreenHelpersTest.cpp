// The pieces the screens are laid out and taught with: mirroring for right-to-left languages, the
// run of levels drawn from an animator, the first level's hand and the crosshair's hit colour.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/Animator.h"
#include "engine/physics3d/Collider.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "game/app/AppData.h"
#include "game/localization/LocalizationManager.h"
#include "game/ui/AimHelp.h"
#include "game/ui/FlexLayout.h"
#include "game/ui/LevelRun.h"
#include "game/ui/RightToLeft.h"
#include "tests/support/CanvasRun.h"

using engine::SceneObject;
using engine::UiRect;
using engine::Vec2;
using engine::Vec3;

namespace {

// Fixture that boots two small language tables, ids 10 (left to right) and 1 (right to left), plus
// a one-second animator state that does not loop. The tests switch between the ids to compare the
// same objects in both reading directions.
class ScreenHelpers : public CanvasRun {
protected:
    void SetUp() override {
        // Comes before the boot because the tutorial test later stops the run, boots it again and
        // expects to read the stored shot flag back.
        run.prefsOnDisk();
        boot({{"English.xml", R"(<Language ID="10"><T key="TutorialHold">Hold</T>
                 <T key="TutorialDrag">Drag</T><T key="TutorialRelease">Release</T></Language>)"},
              {"Arabic.xml", R"(<Language ID="1"><T key="TutorialHold">اضغط</T>
                 <T key="TutorialDrag">اسحب</T><T key="TutorialRelease">اترك</T></Language>)"}},
             R"([{"name": "LevelProgression", "length": 1, "loop": false}])");
    }
    // Each step is 0.02 s, so the durations used below turn into counts: 0.2 s is ten steps.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) run.engine().step(0.02);
    }
};

// In a right-to-left language every child of a mirrored row stands where its mirror image stood
// in a left-to-right one, whatever the row's alignment; switching back restores the layout.
TEST_F(ScreenHelpers, AMirroredRowPutsEachChildAtItsMirrorImageInARightToLeftLanguage) {
    for (auto main : {game::MainAxisAlignment::Start, game::MainAxisAlignment::End, game::MainAxisAlignment::Center,
                      game::MainAxisAlignment::SpaceBetween, game::MainAxisAlignment::SpaceEvenly}) {
        // Each pass starts from the left-to-right language, since the positions measured first are
        // the reference for the mirrored ones.
        game::LocalizationManager::SetLanguageId(10);
        SceneObject* o = off("Row");
        o->addComponent<UiRect>()->setSizeDelta({300, 60});
        auto* row = o->addComponent<game::Row>();
        row->setAlignment(main);
        o->addComponent<game::MirrorForRightToLeft>();
        // The widths differ and add up to 150 of the row's 300. Half the row is left for the
        // alignment to share out, and two children in each other's place would be noticed.
        UiRect* kids[3] = {rect(o, "A", {50, 40}), rect(o, "B", {70, 40}), rect(o, "C", {30, 40})};
        o->setActive(true);
        frames(2);
        const float left = o->getComponent<UiRect>()->screenRect().min.x;
        const float right = o->getComponent<UiRect>()->screenRect().max.x;
        engine::Rect ltr[3];
        for (int i = 0; i < 3; ++i) ltr[i] = kids[i]->screenRect();
        game::LocalizationManager::SetLanguageId(1);
        frames(2);
        for (int i = 0; i < 3; ++i) {
            const engine::Rect r = kids[i]->screenRect();
            // The gap to the left edge must equal the old gap to the right edge. A child that
            // covered 0 to 50 of the 300 must now cover 250 to 300, and both sides of the
            // comparison give 250.
            EXPECT_NEAR(r.min.x - left, right - ltr[i].max.x, 0.01) << "alignment " << static_cast<int>(main) << " child " << i;
            EXPECT_NEAR(r.width(), ltr[i].width(), 0.01);
        }
        game::LocalizationManager::SetLanguageId(10);
        frames(2);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(kids[i]->screenRect().min.x, ltr[i].min.x, 0.01) << "restored";
        // Every alignment builds its own row, so the old one is destroyed and a frame stepped
        // before the next pass.
        run.engine().destroy(o);
        frames();
    }
}

TEST_F(ScreenHelpers, AMirroredTrackTurnsItsScaleOnlyWhileTheLanguageReadsRightToLeft) {
    SceneObject* o = off("Track");
    o->addComponent<UiRect>()->setSizeDelta({400, 20});
    // A scale other than 1 shows that the mirror turns the sign of the authored value, 2 to -2 and
    // back, and does not write a plain -1 or 1.
    o->setLocalScale(Vec3(2, 1, 1));
    o->addComponent<game::MirrorForRightToLeft>()->flipScale = true;
    o->setActive(true);
    frames();
    EXPECT_FLOAT_EQ(o->localScale().x, 2);
    game::LocalizationManager::SetLanguageId(1);
    frames();
    EXPECT_FLOAT_EQ(o->localScale().x, -2);
    game::LocalizationManager::SetLanguageId(10);
    frames();
    EXPECT_FLOAT_EQ(o->localScale().x, 2);
    // Neither id has a table in this fixture: the answer comes from the number passed in, not from
    // the current language.
    EXPECT_TRUE(game::IsRightToLeftLanguage(17)) << "Hebrew";
    EXPECT_FALSE(game::IsRightToLeftLanguage(22)) << "Japanese";
}

// A panel laid out by anchors: each child, pinned to an edge, stretched or moved by its x, stands at
// its mirror image while the language reads right to left, and back where it was after.
TEST_F(ScreenHelpers, AMirroredPanelPutsEachAnchoredChildAtItsMirrorImage) {
    SceneObject* o = off("Panel");
    o->addComponent<UiRect>()->setSizeDelta({400, 100});
    o->addComponent<game::MirrorForRightToLeft>()->mirrorChildren = true;
    UiRect* icon = rect(o, "Icon", {40, 60});
    // Pinned to the left edge, so its mirrored place has to be measured from the right edge.
    icon->anchorMin = icon->anchorMax = {0, 0.5f};
    icon->setAnchoredPosition({50, 0});
    UiRect* title = rect(o, "Title", {0, 0});
    title->anchorMin = {0, 0.5f};
    title->anchorMax = {1, 1};
    // The anchors span the panel's width, so the offsets are insets: 120 from the left and 24 from
    // the right. In the 400 wide panel the title covers 120 to 376, and its mirror image covers 24
    // to 280 with the same width of 256.
    title->offsetMin = {120, 0};
    title->offsetMax = {-24, -12};
    UiRect* pill = rect(o, "Pill", {80, 30});
    // With its pivot on the left edge the pill extends to the right of its position. Negating the
    // position alone would therefore miss the mirror image by the pill's width.
    pill->pivot = {0, 0.5f};
    pill->object().setLocalPosition(Vec3(15, 0, 0));
    o->setActive(true);
    frames();
    const engine::Rect panel = o->getComponent<UiRect>()->screenRect();
    UiRect* kids[3] = {icon, title, pill};
    engine::Rect ltr[3];
    for (int i = 0; i < 3; ++i) ltr[i] = kids[i]->screenRect();
    game::LocalizationManager::SetLanguageId(1);
    frames();
    for (int i = 0; i < 3; ++i) {
        const engine::Rect r = kids[i]->screenRect();
        EXPECT_NEAR(r.min.x - panel.min.x, panel.max.x - ltr[i].max.x, 0.01) << "child " << i;
        EXPECT_NEAR(r.width(), ltr[i].width(), 0.01) << "child " << i;
        // Mirroring works on x only, so the vertical place must not change.
        EXPECT_NEAR(r.min.y, ltr[i].min.y, 0.01) << "child " << i;
    }
    game::LocalizationManager::SetLanguageId(10);
    frames();
    for (int i = 0; i < 3; ++i) {
        // Both edges are compared here, which checks the restored width along with the position.
        EXPECT_NEAR(kids[i]->screenRect().min.x, ltr[i].min.x, 0.01) << "restored, child " << i;
        EXPECT_NEAR(kids[i]->screenRect().max.x, ltr[i].max.x, 0.01) << "restored, child " << i;
    }
}

TEST(LevelRunBlocks, TheBlockStartsAtTheFirstLevelOfItsRun) {
    // Each row is a level, a block size and the expected first level. Level 5 still belongs to 1
    // to 5, while 6 opens the next block. A block size of zero gives 1, not the level itself, and
    // level 0 also reads as the first block.
    const int cases[][3] = {{1, 5, 1}, {5, 5, 1}, {6, 5, 6}, {10, 5, 6}, {11, 5, 11}, {7, 1, 7}, {3, 0, 1}, {0, 5, 1}};
    for (const auto& c : cases) EXPECT_EQ(game::LevelRun::BlockStart(c[0], c[1]), c[2]) << c[0] << " in blocks of " << c[1];
}

// Level 7 in blocks of five: the labels read 6 to 10, and the indicator moves from the first
// level of the run to the second over its duration, the track's fill and marks following it.
TEST_F(ScreenHelpers, TheRunOfLevelsNamesThePlayersBlockAndMovesTheAnimatorToTheLevel) {
    // Written before the object is switched on, so the run has the player's level from its first
    // frame. Level 7 is one step into the block 6 to 10, which has four gaps between its five
    // marks, hence the 0.25 expected below.
    game::AppData::User()->Level.Value(7);
    SceneObject* o = off("Run");
    o->addComponent<UiRect>()->setSizeDelta({500, 100});
    auto* animator = o->addComponent<engine::Animator>();
    animator->setController(run.engine().assets().load<engine::AnimatorController>("Progress"));
    auto* style1 = o->addComponent<game::LevelProgressionStyle1>();
    style1->ProgressionAnimator = animator;
    UiRect* track = rect(o, "Track", {400, 10});
    UiRect* fill = rect(&track->object(), "Fill", {0, 10});
    // Anchors and pivot all sit at the left middle, so a growing width extends the fill to the
    // right from the start of the track.
    fill->anchorMin = fill->anchorMax = fill->pivot = {0, 0.5f};
    SceneObject* marks = run.engine().createObject("Marks", o);
    for (int i = 0; i < 5; ++i) {
        UiRect* dot = rect(marks, "Dot" + std::to_string(i), {40, 40});
        // The image carries the mark's colour and the text in its child carries the level number.
        // The same marks object is handed to the track for colouring and to the run for labelling.
        dot->object().addComponent<engine::Image>();
        run.engine().createObject("Number", &dot->object())->addComponent<engine::Text>();
    }
    auto* drawn = o->addComponent<game::AnimatorTrack>();
    drawn->animator = animator;
    drawn->track = track;
    drawn->fill = fill;
    drawn->marks = marks;
    auto* levels = o->addComponent<game::LevelRun>();
    levels->progression = style1;
    levels->labels = marks;
    levels->duration = 0.2f;
    o->setActive(true);
    frames();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(marks->child(static_cast<std::size_t>(i))->getComponentInChildren<engine::Text>()->text, std::to_string(6 + i));
    // Only one 0.02 s step of the 0.2 s move has passed, so the animator must still be short of
    // its target.
    EXPECT_LT(animator->normalizedTime(), 0.25f) << "on its way";
    // Fifteen more steps are 0.3 s, past the end of the move, so the values below are the settled
    // ones.
    frames(15);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(drawn->shown(), 0.25f);
    // A quarter of the 400 wide track.
    EXPECT_NEAR(fill->size().x, 100, 0.01);
    auto color = [&](int i) { return marks->child(static_cast<std::size_t>(i))->getComponent<engine::Image>()->color; };
    EXPECT_EQ(color(0), drawn->reachedColor);
    EXPECT_EQ(color(1), drawn->reachedColor) << "the player's level";
    // The third mark stands at 0.5 of the track, beyond the 0.25 reached.
    EXPECT_EQ(color(2), drawn->aheadColor);
}

// Adds a playing panel with the teaching hand and its caption. The panel and the hand are kept as
// fields because the tests switch the panel off and on and look at the hand directly.
class Tutorial : public ScreenHelpers {
protected:
    // Builds the panel switched off, assigns the hand and caption, and only then activates it and
    // steps one frame. Anything that decides whether the lesson shows, such as the level, must be
    // set before this call.
    game::AimTutorial* make() {
        panel = off("Playing");
        panel->addComponent<UiRect>();
        hand = rect(panel, "Hand", {120, 160});
        hand->object().addComponent<engine::Image>();
        auto* caption = run.engine().createObject("Caption", panel);
        caption->addComponent<UiRect>()->setSizeDelta({300, 60});
        auto* text = caption->addComponent<game::LocalizedText>();
        text->localeKey = "TutorialHold";
        auto* t = panel->addComponent<game::AimTutorial>();
        t->hand = hand;
        t->caption = text;
        panel->setActive(true);
        frames();
        return t;
    }
    SceneObject* panel = nullptr;
    UiRect* hand = nullptr;
};

TEST_F(Tutorial, TheHandTeachesHoldDragAndReleaseInALoop) {
    game::AimTutorial* t = make();
    ASSERT_TRUE(t->showing());
    struct PoseCase {
        float at;  // of the period
        int move;
    };
    // Times are fractions of the period; moves 0, 1 and 2 are hold, drag and release. The last
    // case, 1.4, must give the same move as 0.4, which shows that the pose wraps round.
    const PoseCase cases[] = {{0.05f, 0}, {0.2f, 0}, {0.4f, 1}, {0.65f, 2}, {0.9f, 2}, {1.4f, 1}};
    for (const PoseCase& c : cases) EXPECT_EQ(t->poseAt(c.at * t->period).move, c.move) << c.at;
    EXPECT_LT(t->poseAt(0.2f * t->period).scale, 1) << "pressed: a smaller hand";
    EXPECT_NEAR(t->poseAt(0.6f * t->period).offset.x, t->dragDistance, 0.01) << "dragged to the side";
    EXPECT_LT(t->poseAt(0.99f * t->period).alpha, 0.05f) << "fades before the next loop";
    // Steps to about 0.4 of the period, where the table above expects the drag. The cast drops a
    // partial step, and make() has already stepped one frame.
    const int steps = static_cast<int>(0.4f * t->period / 0.02f);
    frames(steps);
    EXPECT_EQ(t->caption->text, "Drag");
    EXPECT_GT(hand->anchoredPosition().x, 0);
}

// The first shot ends the lesson for good: stored, so that a later showing, and a later run,
// shows no hand. Holding the button puts the hand aside until the press is lost.
TEST_F(Tutorial, TheFirstShotEndsTheLessonInThisRunAndTheNext) {
    game::AimTutorial* t = make();
    t->Pause();
    EXPECT_FALSE(hand->object().activeSelf());
    EXPECT_EQ(t->caption->text, "Drag") << "held: the drag is what is left to learn";
    t->Resume();
    EXPECT_TRUE(hand->object().activeSelf());
    t->ShotFired();
    EXPECT_FALSE(t->showing());
    EXPECT_FALSE(hand->object().activeSelf());
    EXPECT_FALSE(t->caption->object().activeSelf());
    EXPECT_TRUE(game::AppData::User()->HasFiredShot.Value());
    // Switching the panel off and on must not start the lesson again: the stored flag outlives the
    // activation.
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_FALSE(t->showing());
    // Nothing built in the first run is touched after this; only the user data is read once the
    // second run has booted.
    run.stop();
    run.boot();
    EXPECT_TRUE(game::AppData::User()->HasFiredShot.Value()) << "stored with the player's data";
}

TEST_F(Tutorial, OnlyTheTeachingLevelShowsTheHand) {
    // Must precede make(), which activates the panel. The tests above leave the level alone and do
    // see the hand.
    game::AppData::User()->Level.Value(2);
    EXPECT_FALSE(make()->showing());
}

// The crosshair takes the hit colour while the gun's aim ray meets an enemy or a part of one,
// and its own colour on anything else or nothing.
TEST_F(ScreenHelpers, TheCrosshairTurnsToTheHitColourWhileTheAimIsOnAnEnemy) {
    SceneObject* enemy = run.engine().createObject("Enemy");
    enemy->setTag("enemy");
    enemy->setPosition(Vec3(0, 0, 10));
    SceneObject* limb = run.engine().createObject("Arm", enemy);
    limb->setPosition(Vec3(0, 0, 10));
    // Only the arm has a collider and only its parent has the tag, so the marker has to look up
    // from the object it hit to recognise an enemy.
    limb->addComponent<engine::Collider>();
    SceneObject* wall = run.engine().createObject("Wall");
    wall->setPosition(Vec3(10, 0, 0));
    wall->addComponent<engine::Collider>();
    SceneObject* gunObject = run.engine().createObject("Gun");
    // Left unrotated at the origin, the aim looks along +z, where the arm stands ten units away.
    SceneObject* aim = run.engine().createObject("Aim", gunObject);
    auto* gun = gunObject->addComponent<game::Gun>();
    gun->aim = aim;
    SceneObject* cross = off("Crosshair");
    cross->addComponent<UiRect>();
    auto* image = cross->addComponent<engine::Image>();
    auto* marker = cross->addComponent<game::AimHitMarker>();
    marker->image = image;
    cross->setActive(true);
    frames(2);
    EXPECT_TRUE(marker->onEnemy());
    EXPECT_EQ(image->color, marker->hitColor);
    // A quarter turn about y takes +z to +x, where the wall stands. The ray still hits something,
    // but nothing tagged as an enemy.
    aim->setRotation(glm::angleAxis(glm::radians(90.f), Vec3(0, 1, 0)));  // towards the wall
    frames(2);
    EXPECT_FALSE(marker->onEnemy());
    EXPECT_EQ(image->color, marker->color);
    aim->setRotation(glm::angleAxis(glm::radians(180.f), Vec3(0, 1, 0)));  // into the open
    frames(2);
    EXPECT_EQ(image->color, marker->color);
}

}  // namespace
