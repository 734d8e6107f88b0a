/*
 * Checks shared variables, assets that hold a value and call subscribers when it is written. The
 * fixture writes a bool that replays its value to new subscribers and an int that starts at 2, and
 * each test loads one of them through the engine, subscribes, writes and counts calls. A
 * subscription ends through its handle or with the component that keeps it.
 */
#include <gtest/gtest.h>

#include "engine/EngineModule.h"
#include "engine/core/Log.h"
#include "engine/core/NestingGuard.h"
#include "engine/runtime/Engine.h"
#include "engine/vars/SharedVariable.h"
#include "tests/support/TempContent.h"

using namespace engine;

class SharedVariables : public ::testing::Test {
protected:
    // Runs after both members are built, so the types and files arrive once the engine exists but
    // before a test loads them.
    void SetUp() override {
        registerEngineTypes();
        content.write("V/Flag", R"({"type": "SharedBool", "fields": {"initialValue": true, "replay": true}})");
        content.write("V/Count", R"({"type": "SharedInt", "fields": {"initialValue": 2}})");
    }
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
};

TEST_F(SharedVariables, EveryWriteNotifiesAndHandlesEndSubscriptions) {
    auto* count = engine.assets().load<SharedInt>("V/Count");
    int calls = 0;
    Subscription sub = count->subscribe([&] { ++calls; });
    EXPECT_EQ(calls, 0) << "no replay";
    // Writing the value already held still notifies: two writes of 2 and one Add make 3 calls, and
    // 2 + 3 = 5.
    count->SetValue(2);
    count->SetValue(2);
    count->Add(3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(count->Value(), 5);
    sub.end();
    count->Reset();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(count->Value(), 2);
}

TEST_F(SharedVariables, ReplayCallsANewSubscriberAndCallbacksMayUnsubscribeThemselves) {
    auto* flag = engine.assets().load<SharedBool>("V/Flag");
    int first = 0, second = 0;
    Subscription a = flag->subscribe([&] {
        // The first call is the replay, made inside subscribe before a is assigned, so the
        // callback waits for its second call.
        if (++first == 2) a.end();
    });
    Subscription b = flag->subscribe([&] { ++second; });
    EXPECT_EQ(first, 1) << "replayed at subscription";
    EXPECT_EQ(second, 1);
    flag->Toggle();
    flag->Toggle();
    EXPECT_TRUE(flag->Value());
    EXPECT_EQ(first, 2) << "ended its own subscription during the first toggle";
    EXPECT_EQ(second, 3) << "the other subscriber is still called on every write";
}

TEST_F(SharedVariables, AComponentsSubscriptionsEndWithIt) {
    engine.createScene("S");
    auto* count = engine.assets().load<SharedInt>("V/Count");
    struct Watcher : Component {};
    SceneObject* o = engine.createObject("W");
    auto* w = o->addComponent<Watcher>();
    int calls = 0;
    w->keep(count->subscribe([&] { ++calls; }));
    count->Add(1);
    engine.destroy(o);
    engine.step(0.02);
    count->Add(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(count->subscriberCount(), 0u);
}

// A listener that writes its own variable stops at the bound with one error naming it; the value is
// still written, and writes after the cascade notify again.
TEST_F(SharedVariables, AListenerWritingItsOwnVariableStopsAtTheBound) {
    auto* count = engine.assets().load<SharedInt>("V/Count");
    int calls = 0;
    Subscription sub = count->subscribe([&] {
        ++calls;
        count->Add(1);
    });
    LogCapture log;
    // Each callback adds 1, so value and call count climb together; the last Add still writes but
    // calls nobody.
    count->SetValue(0);
    EXPECT_EQ(calls, NestingGuard::kMaxDepth);
    EXPECT_EQ(count->Value(), NestingGuard::kMaxDepth);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].severity, LogSeverity::Error);
    EXPECT_NE(log.lines()[0].message.find("shared variable \"V/Count\""), std::string::npos) << log.lines()[0].message;
    calls = 0;
    count->SetValue(0);
    EXPECT_EQ(calls, NestingGuard::kMaxDepth) << "the next cascade is admitted again";
}
