/*
 * Drives animators through engine steps of chosen lengths and checks which state each is in and
 * how far through it. The fixture writes one controller file to a temporary content folder, and
 * each animator made loads it through the engine's assets. A trigger set between steps is acted on
 * in the next step, while Play changes the state at once. Further tests cover calls that only
 * warn, controller files that must fail to load, and whether reading an animator often or rarely
 * changes its result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/EngineModule.h"
#include "engine/animation/Animator.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {
// An enemy's set-up: idle and walk loop, turn plays once and goes back to walking.
const char* kEnemy = R"({"type": "AnimatorController", "fields": {
    "states": [{"name": "Idle", "length": 2}, {"name": "Walk", "length": 1},
               {"name": "Turn", "length": 0.5, "loop": false}, {"name": "Sit", "length": 1}],
    "transitions": [{"from": "*", "to": "Walk", "trigger": "Walk"},
                    {"from": "Walk", "to": "Turn", "trigger": "Turn"},
                    {"from": "Turn", "to": "Walk"},
                    {"from": "*", "to": "Sit", "trigger": "Sit"},
                    {"from": "*", "to": "Idle", "trigger": "Idle"}]}})";
}  // namespace

class AnimatorFixture : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the types are registered and the
    // controller file is written before the engine is made. The comma expressions give each call a
    // bool to initialise, which lets it run at that point.
    bool registered = (registerEngineTypes(), true);
    TempContent content;
    bool written = (content.write("Anim/Enemy", kEnemy), true);
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");

    // Adds one more object with its own Animator on the shared controller; the engine owns the
    // object, and the test keeps only a pointer.
    Animator* make() {
        SceneObject* o = engine.createObject("Enemy");
        auto* a = o->addComponent<Animator>();
        a->setController(engine.assets().load<AnimatorController>("Anim/Enemy"));
        return a;
    }
};

TEST_F(AnimatorFixture, StartsInTheEntryStateAndLoopsWithSpeed) {
    Animator* a = make();
    EXPECT_EQ(a->currentStateName(), "Idle");
    engine.step(0.5);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.25f);
    a->setSpeed(2);
    engine.step(1.5);
    // 1.5 s at speed 2 is 3 s of a 2 s state, so 1.5 is added to the 0.25 from before.
    EXPECT_FLOAT_EQ(a->normalizedTime(), 1.75f) << "a loop keeps counting: the whole part is the loops done";
    a->setSpeed(0);
    engine.step(1);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 1.75f);
}

TEST_F(AnimatorFixture, TriggersMoveBetweenStatesAndAOneShotStateReturnsByItself) {
    Animator* a = make();
    a->SetTrigger("Turn");
    engine.step(0.1);
    EXPECT_EQ(a->currentStateName(), "Idle") << "no transition leaves Idle on Turn";
    EXPECT_TRUE(a->isTriggerSet("Turn")) << "an unused trigger stays set";
    // Left set, Turn would be waiting when Walk is entered, and Walk does have a transition on it.
    a->ResetTrigger("Turn");
    a->SetTrigger("Walk");
    engine.step(0.1);
    EXPECT_EQ(a->currentStateName(), "Walk");
    // The step that makes the transition adds none of its 0.1 s to the new state.
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0);
    EXPECT_FALSE(a->isTriggerSet("Walk")) << "the transition used it up";
    a->SetTrigger("Turn");
    engine.step(0.1);
    EXPECT_EQ(a->currentStateName(), "Turn");
    engine.step(0.25);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.5f);
    // The two steps of 0.25 s fill Turn's 0.5 s, and its transition without a trigger is then
    // taken.
    engine.step(0.25);
    EXPECT_EQ(a->currentStateName(), "Walk") << "Turn plays once, then walks on";
    a->SetTrigger("Sit");
    engine.step(0.1);
    EXPECT_EQ(a->currentStateName(), "Sit");
}

TEST_F(AnimatorFixture, PlayJumpsAtOnceToANormalizedTimeAndHeldSpeedKeepsIt) {
    Animator* a = make();
    a->setSpeed(0);
    a->Play("Sit", 0, 0.4f);
    EXPECT_EQ(a->currentStateName(), "Sit");
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.4f);
    engine.step(0.5);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.4f);
    // Layer -1 is accepted like layer 0 above, and a start past the end is kept as one loop and a
    // half.
    a->Play("Walk", -1, 1.5f);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 1.5f) << "not clamped";
    const nlohmann::json dump = a->dumpState();
    EXPECT_EQ(dump["state"], "Walk");
    EXPECT_FLOAT_EQ(dump["normalizedTime"].get<float>(), 1.5f);
}

TEST_F(AnimatorFixture, MistakesAtRunTimeWarnAndChangeNothing) {
    Animator* a = make();
    // Emptied so that the three mistakes below are the only lines. "Walk" is a real state, so the
    // second call fails on its layer alone.
    Log::clear();
    a->Play("Run");
    a->Play("Walk", 2);
    EXPECT_EQ(a->currentStateName(), "Idle");
    a->SetTrigger("Jump");
    ASSERT_EQ(Log::lines().size(), 3u);
    EXPECT_NE(Log::lines()[0].message.find("no state \"Run\""), std::string::npos);
    EXPECT_NE(Log::lines()[1].message.find("no layer 2"), std::string::npos);
    EXPECT_NE(Log::lines()[2].message.find("no trigger \"Jump\""), std::string::npos);

    // With no controller there is no state to enter: the calls and the step must pass, and the
    // name stays empty.
    SceneObject* bare = engine.createObject("Bare");
    auto* none = bare->addComponent<Animator>();
    none->SetTrigger("Walk");
    none->Play("Walk");
    engine.step(0.1);
    EXPECT_EQ(none->currentStateName(), "");
}

TEST_F(AnimatorFixture, ADisabledAnimatorHoldsItsState) {
    Animator* a = make();
    engine.step(0.5);
    a->setEnabled(false);
    engine.step(0.5);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.25f);
    a->setEnabled(true);
    // The half second spent disabled is not made up: 0.5 s before and 0.5 s after give 1 s of the
    // 2 s Idle.
    engine.step(0.5);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.5f);
}

TEST_F(AnimatorFixture, BadControllersNameTheFileAndPlace) {
    // The expected text is the place in the JSON followed by the start of the message.
    struct Case {
        const char* fields;
        const char* expected;
    } cases[] = {
        {R"({"states": []})", "/fields/states: a controller needs at least one state"},
        {R"({"states": [{"name": "A", "length": 0}]})", "/fields/states/0/length: a state's length"},
        {R"({"states": [{"length": 1}]})", "/fields/states/0: needs \"name\""},
        {R"({"states": [{"name": "A", "lenght": 1}]})", "/fields/states/0/lenght: unknown key"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "/fields/states/1/name: a second state"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "/fields/defaultState: no state named \"B\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "trigger": "x"}]})",
         "/fields/transitions/0/to: no state named \"B\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A"}]})",
         "/fields/transitions/0: a transition from any state needs a trigger"},
    };
    // Gives each case its own file, Anim/Bad0 onwards, so that no load can be answered by an
    // earlier case.
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = "Anim/Bad" + std::to_string(n++);
        content.write(path, std::string(R"({"type": "AnimatorController", "fields": )") + c.fields + "}");
        try {
            engine.assets().load(path);
            ADD_FAILURE() << c.fields << " loaded";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(path + ".json: " + c.expected), std::string::npos) << e.what();
        }
    }
}

// What an animator does must not hang on whether anything reads it. One that nothing reads for a
// long time, in a crowd, must end where one read every frame ends, to the bit: through uneven
// frame times, triggers, a state that plays once, a speed change, a time disabled, a state played
// at a given time and the list changing under the subsystem.
TEST_F(AnimatorFixture, AnAnimatorLookedAtRarelyEndsExactlyWhereOneLookedAtEveryFrameDoes) {
    std::vector<Animator*> crowd;
    for (int i = 0; i < 300; ++i) crowd.push_back(make());
    Animator* watched = crowd[7];
    Animator* rare = crowd[250];
    // Both animators get the same calls in the same frame, so that being read is all that sets
    // them apart.
    auto both = [&](auto&& f) {
        f(*watched);
        f(*rare);
    };
    crowd[200]->setSpeed(0.7f);
    float idle = 0;  // what its looping Idle (2 s) sums, frame by frame
    for (int frame = 0; frame < 1500; ++frame) {
        const double dt = 0.01 + 0.001 * (frame % 7);
        // Float rounding depends on each addition, so the expected value is summed in the same
        // small parts; multiplying the total time once could differ in the last bits.
        idle += static_cast<float>(dt * 0.7f / 2.0);
        if (frame == 100) both([](Animator& a) { a.SetTrigger("Walk"); });
        if (frame == 250) both([](Animator& a) { a.SetTrigger("Turn"); });
        if (frame == 400) both([](Animator& a) { a.setSpeed(1.5f); });
        if (frame == 600) both([](Animator& a) { a.setEnabled(false); });
        if (frame == 650) both([](Animator& a) { a.setEnabled(true); });
        if (frame == 800) both([](Animator& a) { a.Play("Sit", -1, 0.3f); });
        if (frame == 900) crowd[3]->setEnabled(false);  // a hole in the subsystem's list
        engine.step(dt);
        (void)watched->normalizedTime();
        // Turn was entered in frame 250, and the 50 steps since come to about 0.65 s, more than
        // its 0.5 s.
        if (frame == 300) {
            EXPECT_EQ(watched->currentStateName(), "Walk") << "Turn played once and went back";
        }
    }
    EXPECT_EQ(rare->currentStateName(), watched->currentStateName());
    EXPECT_EQ(rare->normalizedTime(), watched->normalizedTime()) << "summed frame by frame, as read each frame";
    EXPECT_EQ(crowd[200]->normalizedTime(), idle) << "one that nothing touched";
}
