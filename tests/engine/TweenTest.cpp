/*
 * Checks tweening from its maths up to animations loaded from scene data. The curve and ease tests
 * evaluate values directly; the fixture tests start tweens through the subsystem, step the engine
 * in 0.02 s frames and read the result off the animated object. Linear easing is set wherever an
 * exact halfway value is expected. A tween ends itself on completion unless auto-kill is off, so a
 * test that uses its reference after the end switches that off first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineModule.h"
#include "engine/core/Application.h"
#include "engine/runtime/Engine.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Graphic.h"
#include "engine/runtime/Time.h"
#include "engine/ui/UiRect.h"
#include "tests/support/TempContent.h"

using namespace engine;

TEST(AnimationCurveTest, HermiteSegmentsAndWrapModes) {
    // Two humps of height 2, flat at every key.
    AnimationCurve humps({{0, 0}, {0.25f, 2}, {0.5f, 0}, {0.75f, 2}, {1, 0}});
    EXPECT_FLOAT_EQ(humps.Evaluate(0.25f), 2);
    EXPECT_FLOAT_EQ(humps.Evaluate(0.125f), 1) << "flat tangents meet halfway at the middle value";
    // A quarter of the way into the segment the flat-tangent blend is 3/16 - 2/64 = 0.15625, which
    // gives 0.3125 of the height 2; a straight line would give 0.5.
    EXPECT_LT(humps.Evaluate(0.0625f), 0.5f) << "and ease out of the key";
    // A straight line through its tangents is reproduced exactly.
    AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1);
    EXPECT_FLOAT_EQ(line.Evaluate(1.5f), 3);

    // The line covers times 0 to 2 with slope 2. Loop takes 2.5 to 0.5 (value 1) and -0.5 to 1.5
    // (value 3); PingPong mirrors, so 2.5 becomes 1.5 (value 3) while 3.5 and -0.5 both become 0.5
    // (value 1). Default holds the end value here, as Clamp does.
    struct Case {
        WrapMode mode;
        float t, expected;
    } cases[] = {
        {WrapMode::Clamp, 3, 4},    {WrapMode::Clamp, -1, 0},   {WrapMode::Default, 7, 4},
        {WrapMode::Loop, 2.5f, 1},  {WrapMode::Loop, -0.5f, 3}, {WrapMode::PingPong, 2.5f, 3},
        {WrapMode::PingPong, 3.5f, 1}, {WrapMode::PingPong, -0.5f, 1},
    };
    for (const Case& k : cases) {
        line.preWrapMode = line.postWrapMode = k.mode;
        EXPECT_NEAR(line.Evaluate(k.t), k.expected, 1e-5) << static_cast<int>(k.mode) << " at " << k.t;
    }
    // Degenerate curves still evaluate: no keys gives 0, a single key gives its value at a time
    // before it, and keys passed out of order are sorted by time.
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1), 0);
    EXPECT_FLOAT_EQ(AnimationCurve({{1, 5}}).Evaluate(-3), 5);
    AnimationCurve unsorted({{1, 1}, {0, 0}});
    EXPECT_FLOAT_EQ(unsorted[0].time, 0);
}

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
    // Walks the enum by number, so an ease is covered only if its value lies between Linear and
    // InOutBounce, and a gap in that range would be evaluated too.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        EXPECT_FLOAT_EQ(evaluateEase(static_cast<Ease>(e), 0), 0) << e;
        EXPECT_NEAR(evaluateEase(static_cast<Ease>(e), 1), 1, 1e-6) << e;
    }
    EXPECT_FLOAT_EQ(evaluateEase(Ease::Linear, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(evaluateEase(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_LT(evaluateEase(Ease::InBack, 0.2f), 0) << "back eases overshoot";
}

class TweenFixture : public ::testing::Test {
protected:
    // Members are built in declaration order, so the comma expression resets the application and
    // registers the types before the engine below is constructed. The content directory likewise
    // has to exist before its path is passed on.
    bool registered = (Application::reset(), registerEngineTypes(), true);
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");
    TweenSubsystem& tweens() { return *engine.subsystem<TweenSubsystem>(); }
    void run(double seconds) {
        // Rounded rather than truncated, since a quotient that lands just under a whole number
        // would lose a frame.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.02)); ++i) engine.step(0.02);
    }
};

TEST_F(TweenFixture, PositionScaleAndAlphaOverTheirDurationAfterTheDelay) {
    SceneObject* o = engine.createObject("Mover");
    // With the delay this tween runs from 0.5 s to 1.5 s, so it is at 5 after one second and at 10
    // after one and a half.
    Tween& move = tweens().to(o, TweenProperty::LocalPosition, {10, 0, 0, 0}, 1).setEase(Ease::Linear).setDelay(0.5f);
    SceneObject* s = engine.createObject("Grower");
    tweens().to(s, TweenProperty::Scale, {2, 2, 2, 0}, 0.5f).setEase(Ease::Linear);
    SceneObject* p = engine.createObject("Panel");
    p->addComponent<UiRect>();
    auto* img = p->addComponent<Image>();
    tweens().to(p, TweenProperty::Alpha, {0, 0, 0, 0}, 1).setEase(Ease::Linear);

    run(0.5);
    EXPECT_NEAR(o->localPosition().x, 0, 1e-5) << "up to the end of its delay";
    EXPECT_NEAR(s->localScale().x, 2, 1e-5);
    EXPECT_NEAR(img->color.a, 0.5f, 1e-4);
    run(0.5);
    EXPECT_NEAR(o->localPosition().x, 5, 1e-3);
    EXPECT_TRUE(move.isPlaying());
    run(0.5);
    EXPECT_FLOAT_EQ(o->localPosition().x, 10);
    EXPECT_NEAR(img->color.a, 0, 1e-6);
    EXPECT_EQ(tweens().activeCount(), 0u) << "completed tweens kill themselves by default";
}

// A slowed clock slows a scene object's tween, not a UI rectangle's: screens over a slow-motion
// moment move at their own pace.
TEST_F(TweenFixture, UnderASlowedClockOnlyTheSceneTweensSlowDown) {
    SceneObject* o = engine.createObject("Mover");
    tweens().to(o, TweenProperty::LocalPosition, {10, 0, 0, 0}, 1).setEase(Ease::Linear);
    SceneObject* p = engine.createObject("Panel");
    auto* rt = p->addComponent<UiRect>();
    rt->setAnchoredPosition({0, -100});
    tweens().to(p, TweenProperty::AnchoredPosition, {0, 0, 0, 0}, 1).setEase(Ease::Linear);
    // At a quarter of normal speed 0.5 s of frames counts as 0.125 s, and 10 * 0.125 = 1.25. The
    // panel gets the full 0.5 s and covers half of its 100 units.
    Time::setTimeScale(0.25);
    run(0.5);
    EXPECT_NEAR(o->localPosition().x, 1.25f, 1e-3) << "an eighth of its second";
    EXPECT_NEAR(rt->anchoredPosition().y, -50, 1e-3) << "half of its second";
    Time::setTimeScale(1);
}

TEST_F(TweenFixture, WithAutoKillOffATweenRewindsAndReplaysFromTheSameStart) {
    SceneObject* o = engine.createObject("Panel");
    auto* rt = o->addComponent<UiRect>();
    rt->setAnchoredPosition({0, -100});
    // Without auto-kill the tween outlives its end, which is what keeps this reference usable for
    // the rewind and the second play.
    Tween& t = tweens().to(o, TweenProperty::AnchoredPosition, {0, 0, 0, 0}, 0.2f).setAutoKill(false);
    run(0.3);
    EXPECT_TRUE(t.isComplete());
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(rt->anchoredPosition(), Vec2(0, 0));
    t.Rewind();
    EXPECT_EQ(rt->anchoredPosition(), Vec2(0, -100)) << "rewind shows the start again";
    EXPECT_FALSE(t.isPlaying());
    t.Play();
    // Half of the duration; no ease was set, so only the bounds are checked and not an exact
    // middle value.
    run(0.1);
    EXPECT_GT(rt->anchoredPosition().y, -100);
    EXPECT_LT(rt->anchoredPosition().y, 0);
    run(0.2);
    EXPECT_EQ(rt->anchoredPosition(), Vec2(0, 0));
}

TEST_F(TweenFixture, KilledRecyclableTweensAreReused) {
    SceneObject* o = engine.createObject("O");
    Tween& a = tweens().to(o, TweenProperty::LocalPosition, {1, 0, 0, 0}, 0.1f).setRecyclable(true);
    // The id is read before the kill because the same object later serves another tween under a
    // new id.
    const auto firstId = a.id();
    a.Kill();
    engine.step(0.02);
    EXPECT_EQ(tweens().pooledCount(), 1u);
    EXPECT_EQ(tweens().find(firstId), nullptr);
    Tween& b = tweens().to(o, TweenProperty::LocalPosition, {2, 0, 0, 0}, 0.1f);
    EXPECT_EQ(&a, &b) << "the pooled tween came back";
    EXPECT_NE(b.id(), firstId);
    EXPECT_EQ(tweens().pooledCount(), 0u);
    // The two frames that follow are 0.04 s of a 0.1 s tween, so it can't have ended by
    // completing; only the loss of its object explains the zero count.
    engine.destroy(o);
    run(0.04);
    EXPECT_EQ(tweens().activeCount(), 0u) << "a tween whose object is gone ends";
}

TEST_F(TweenFixture, TweenAnimationFromDataReplaysOnEveryRestart) {
    // The offsets make a 100 by 100 rectangle centred 100 below its anchor, which is the (0, -100)
    // start expected below.
    content.write("Scenes/Panel", R"({"objects": [{"id": "p", "name": "Panel", "components": [
        {"type": "UiRect", "fields": {"offsetMin": [-50, -150], "offsetMax": [50, -50]}},
        {"type": "TweenAnimation", "fields": {"animationType": "Move", "endValue": [0, 0, 0],
          "duration": 0.2, "easeType": "Linear", "autoPlay": false, "autoKill": false, "isRecyclable": true}}]}]})");
    Scene& loaded = engine.loadSceneNow("Panel");
    ASSERT_EQ(loaded.roots().size(), 1u);
    SceneObject* p = loaded.roots()[0].get();
    auto* anim = p->getComponent<TweenAnimation>();
    auto* rt = p->getComponent<UiRect>();
    run(0.1);
    EXPECT_EQ(rt->anchoredPosition(), Vec2(0, -100)) << "not played without autoPlay";
    // The second round starts from a finished tween at (0, 0), so reaching -50 again after half
    // the duration shows that Rewind brought back the original start.
    for (int round = 0; round < 2; ++round) {
        anim->Rewind();
        anim->Play();
        run(0.1);
        EXPECT_NEAR(rt->anchoredPosition().y, -50, 1e-3) << round;
        run(0.2);
        EXPECT_EQ(rt->anchoredPosition(), Vec2(0, 0)) << round;
    }
    EXPECT_TRUE(anim->hasTween());
}
