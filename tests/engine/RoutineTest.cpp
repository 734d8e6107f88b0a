/*
 * Drives routines and delayed calls by stepping an engine with chosen frame lengths, then compares
 * the frame or game time at which each one woke. Small components hold the coroutines and record
 * their wake-ups, and the fixture supplies an engine with an empty scene for them. Game time
 * advances by the step length times the time scale, so the expected numbers follow from the steps
 * taken.
 */
#include <gtest/gtest.h>

#include "engine/EngineModule.h"
#include "engine/runtime/Delay.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {
struct Ticker : Component {
    // Holds game times from every() and frame numbers from frames().
    std::vector<double> ticks;
    // Never returns by itself; it ends when its object is deactivated or the component is
    // destroyed. The first tick comes after one full wait, not at the start.
    Routine every(double seconds) {
        while (true) {
            co_await WaitSeconds{seconds};
            ticks.push_back(Time::time());
        }
    }
    // The part before the first co_await runs inside startRoutine, so the first number is the
    // frame of the call itself.
    Routine frames() {
        ticks.push_back(Time::frameCount());
        co_await NextFrame{};
        ticks.push_back(Time::frameCount());
    }
};
// Routines that wake at different times, one started from another's resume with a wake-up sooner
// than any other routine's.
struct Relay : Component {
    std::vector<std::string> log;
    void note(const char* what) { log.push_back(std::string(what) + "@" + std::to_string(Time::frameCount())); }
    Routine slow() {
        co_await WaitSeconds{1.0};
        note("slow");
        // Starts a routine while the engine is resuming this one, so the set of routines grows
        // during that pass.
        startRoutine(quick());
        co_await WaitSeconds{1.0};
        note("slow again");
    }
    Routine quick() {
        co_await NextFrame{};
        note("quick");
    }
    Routine far() {
        co_await WaitSeconds{3.0};
        note("far");
    }
};
}  // namespace

class Routines : public ::testing::Test {
protected:
    void SetUp() override { registerEngineTypes(); }
    // Members are built in this order and destroyed in reverse: the engine needs the folder's
    // path, and the scene needs the engine.
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");
};

TEST_F(Routines, WaitSecondsFollowsScaledTimeAndStopsWithItsObject) {
    SceneObject* o = engine.createObject("A");
    auto* t = o->addComponent<Ticker>();
    t->startRoutine(t->every(0.5));
    // Ten steps make 1.0 s, enough for ticks at 0.5 and 1.0. Sums of 0.1 are not exact, hence the
    // tolerance.
    for (int i = 0; i < 10; ++i) engine.step(0.1);
    ASSERT_EQ(t->ticks.size(), 2u);
    EXPECT_NEAR(t->ticks[0], 0.5, 1e-9);
    EXPECT_NEAR(t->ticks[1], 1.0, 1e-9);
    Time::setTimeScale(0.5);
    for (int i = 0; i < 10; ++i) engine.step(0.1);  // 0.5 s of game time
    EXPECT_EQ(t->ticks.size(), 3u);
    o->setActive(false);
    o->setActive(true);
    // These steps add another 1.0 s of game time, in which a routine still alive would tick twice
    // more.
    for (int i = 0; i < 20; ++i) engine.step(0.1);
    EXPECT_EQ(t->ticks.size(), 3u) << "deactivation stops a routine for good";
}

TEST_F(Routines, NextFrameAndRoutinesOnInactiveObjectsOrDestroyedOwners) {
    SceneObject* o = engine.createObject("A");
    auto* t = o->addComponent<Ticker>();
    // Brings the frame count to 1, the first number expected below.
    engine.step(0.1);
    t->startRoutine(t->frames());
    engine.step(0.1);
    EXPECT_EQ(t->ticks, (std::vector<double>{1, 2}));

    o->setActive(false);
    // The start is ignored, not postponed: after reactivation a step of 0.2 s would be long enough
    // for a tick.
    t->startRoutine(t->every(0.1));
    o->setActive(true);
    engine.step(0.2);
    EXPECT_EQ(t->ticks.size(), 2u) << "a routine is not started on an inactive object";

    t->startRoutine(t->every(0.1));
    engine.destroy(t);
    engine.step(0.2);
    engine.step(0.2);  // must not resume on a freed owner
    // Asks the object, since the component pointer may no longer be used.
    EXPECT_EQ(o->components().size(), 0u);
}

TEST_F(Routines, DelayedCallsRunAfterScaledMillisecondsInOrder) {
    std::vector<std::string> calls;
    Delay::after(500, [&] { calls.push_back("500 at " + std::to_string(Time::frameCount())); });
    Delay::after(100, [&] { calls.push_back("100"); });
    Delay::after(100, [&] { calls.push_back("100 again"); });
    // 24 steps of 20 ms make 480 ms, just short of the 500 ms call. Two calls with equal delays
    // run in the order they were asked for.
    for (int i = 0; i < 24; ++i) engine.step(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"100", "100 again"}));
    engine.step(0.02);
    EXPECT_EQ(calls.back(), "500 at 25");
    Time::setTimeScale(2);
    Delay::after(100, [&] { calls.push_back("fast"); });
    for (int i = 0; i < 3; ++i) engine.step(0.02);
    EXPECT_EQ(calls.back(), "fast") << "0.06 s of real time is 0.12 s of game time at scale 2";
}

namespace {
// Writes down the frame on which a wait of `seconds` (float or double) ends.
struct FrameOfWait : Component {
    // Stays at -1 until the wait has ended.
    long long frame = -1;
    // A template, so that a float reaches WaitSeconds as a float and is not widened on the way.
    template <class Seconds>
    Routine wait(Seconds seconds) {
        co_await WaitSeconds{seconds};
        frame = Time::frameCount();
    }
};

struct FloatDelayCase {
    float seconds;
    double fps;
    long long frame;
};
}  // namespace

TEST_F(Routines, ADelayGivenAsAFloatEndsOnTheFrameTheSameDelayAsADoubleDoes) {
    // The expected frame is seconds times frame rate, such as 1.7 × 60 = 102. Widened to double,
    // 0.1f lies slightly above 0.1, so a plain comparison could wake it one frame late.
    const FloatDelayCase cases[] = {{0.1f, 60, 6}, {0.05f, 60, 3}, {0.3f, 60, 18}, {1.7f, 60, 102},
                                    {0.02f, 50, 1}, {0.7f, 30, 21}, {0.15f, 20, 3}};
    for (const FloatDelayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.fps << " frames per second");
        // Sets time and frame count back, so each case counts its frames from zero.
        Engine::current().clock() = Engine::Clock{};
        auto* asFloat = engine.createObject("float")->addComponent<FrameOfWait>();
        auto* asDouble = engine.createObject("double")->addComponent<FrameOfWait>();
        asFloat->startRoutine(asFloat->wait(c.seconds));
        // Printing six decimals and parsing them again gives the nearest double to the written
        // delay: 0.1f becomes "0.100000" and then 0.1.
        asDouble->startRoutine(asDouble->wait(std::stod(std::to_string(c.seconds))));
        for (int i = 0; i < 200 && asFloat->frame < 0; ++i) engine.step(1.0 / c.fps);
        // The first loop stops once the float wait has ended; these steps let a double wait that
        // is later still record its frame.
        for (int i = 0; i < 5; ++i) engine.step(1.0 / c.fps);
        EXPECT_EQ(asDouble->frame, c.frame);
        EXPECT_EQ(asFloat->frame, asDouble->frame);
    }
}

// The frame skips the routine list while no routine is due; a routine that starts with an earlier
// wake-up than every other one must still wake on time.
TEST_F(Routines, EachWakesOnItsOwnFrameWhateverTheOthersWaitFor) {
    // The longest wait is started first. At 0.1 s a step, slow wakes on frame 10 and starts quick,
    // which is due on frame 11, before everything else; slow returns on 20 and far on 30.
    auto* r = engine.createObject("A")->addComponent<Relay>();
    r->startRoutine(r->far());
    r->startRoutine(r->slow());
    for (int i = 0; i < 40; ++i) engine.step(0.1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"slow@10", "quick@11", "slow again@20", "far@30"}));
}
