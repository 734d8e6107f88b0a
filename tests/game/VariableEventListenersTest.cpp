/*
 * Checks the components that watch a shared variable and raise an event when its value meets a
 * condition. The fixture loads the variables from a temporary folder, and its listener helper
 * builds a component whose event calls a sink that records what it receives. A test then writes to
 * the variable, or calls Check, and compares the sink's list with the values that should have
 * passed. Subscribing happens in the first frame, so a listener has to be stepped once before
 * writes reach it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/vars/SharedVariable.h"
#include "game/GameModule.h"
#include "game/events/VariableEventListeners.h"
#include "tests/support/TempContent.h"

using engine::SceneObject;
using game::BoolVariableEventListener;
using game::FloatVariableEventListener;
using game::IntVariableEventListener;

namespace {

// What the listeners' callback lists were called with.
struct VariableSink : engine::Component {
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<bool> bools;
    void Int(int v) { ints.push_back(v); }
    void Float(float v) { floats.push_back(v); }
    void Bool(bool v) { bools.push_back(v); }
    void clear() {
        ints.clear();
        floats.clear();
        bools.clear();
    }
    static void registerType() {
        // The event finds its target method by name, so these names must match the strings the
        // tests pass to the listener helper.
        engine::reflect<VariableSink>("VariableEventListenersTest.VariableSink")
            .base<engine::Component>()
            .method("Int", &VariableSink::Int)
            .method("Float", &VariableSink::Float)
            .method("Bool", &VariableSink::Bool);
    }
};

class VariableListeners : public ::testing::Test {
protected:
    void SetUp() override {
        game::registerGameModule();
        VariableSink::registerType();
        // The files are written before the loads below, and the types are registered before both,
        // because loading needs the type each file names.
        content.write("V/Int", R"({"type": "SharedInt"})");
        content.write("V/Float", R"({"type": "SharedFloat"})");
        content.write("V/Bool", R"({"type": "SharedBool", "fields": {"initialValue": true}})");
        content.write("V/Replayed", R"({"type": "SharedInt", "fields": {"initialValue": 10, "replay": true}})");
        integer = engine.assets().load<engine::SharedInt>("V/Int");
        real = engine.assets().load<engine::SharedFloat>("V/Float");
        flag = engine.assets().load<engine::SharedBool>("V/Bool");
    }

    // A listener whose callback list feeds the sink, set up by `init` before any hook runs, and
    // past its first frame (where it subscribes) unless asked otherwise.
    template <class L>
    L* listener(const char* method, const std::function<void(L&)>& init, bool started = true) {
        SceneObject* o = engine.createObject("Listener");
        o->setActive(false);
        auto* l = o->addComponent<L>();
        // On by default for these tests. The init call comes after these assignments, so a test
        // can still turn this off or replace the variable.
        l->callOnListener = true;
        // The three listeners take different variable types, so each assignment must be compiled
        // for its own listener alone; a plain if would not build.
        if constexpr (std::is_same_v<L, IntVariableEventListener>) l->variable = integer;
        if constexpr (std::is_same_v<L, FloatVariableEventListener>) l->variable = real;
        if constexpr (std::is_same_v<L, BoolVariableEventListener>) l->variable = flag;
        l->onEventRaised.add(sink, method);
        init(*l);
        o->setActive(true);
        if (started) engine.step(0.02);
        return l;
    }
    void drop(engine::Component* c) {
        engine.destroy(&c->object());
        // The step lets the destruction finish, and the sink is cleared after it, so nothing
        // raised on the way out leaks into the next case.
        engine.step(0.02);
        sink->clear();
    }

    // Members are built in this order: the engine needs the folder's path, and the sink needs the
    // engine. Destruction runs backwards, so the folder outlives the engine that reads from it.
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
    VariableSink* sink = engine.createObject("Sink")->addComponent<VariableSink>();
    engine::SharedInt* integer = nullptr;
    engine::SharedFloat* real = nullptr;
    engine::SharedBool* flag = nullptr;
};

}  // namespace

TEST_F(VariableListeners, IntComparisonsAgainstTheTarget) {
    using T = IntVariableEventListener::Type;
    struct Case {
        T type;
        int written;
        bool fires;
    };
    // The target is 10 throughout. Each comparison gets one value that meets it and a neighbour
    // that does not, so a strict test mistaken for an inclusive one is caught.
    const Case cases[] = {
        {T::OnEqual, 10, true},          {T::OnEqual, 9, false},
        {T::OnBigger, 11, true},         {T::OnBigger, 10, false},
        {T::OnSmaller, 9, true},         {T::OnSmaller, 10, false},
        {T::OnBiggerOrEqual, 10, true},  {T::OnBiggerOrEqual, 9, false},
        {T::OnSmallerOrEqual, 10, true}, {T::OnSmallerOrEqual, 11, false},
        {static_cast<T>(9), 10, false},  // a value from outside the enumeration does nothing
    };
    for (const Case& c : cases) {
        auto* l = listener<IntVariableEventListener>("Int", [&](IntVariableEventListener& x) {
            x.type = c.type;
            x.target = 10;
        });
        integer->SetValue(c.written);
        EXPECT_EQ(sink->ints, c.fires ? std::vector<int>{c.written} : std::vector<int>{})
            << "type " << static_cast<int>(c.type) << ", written " << c.written;
        drop(l);
    }
}

TEST_F(VariableListeners, EveryQualifyingWriteFiresWithTheValueNotOnlyAChange) {
    listener<IntVariableEventListener>("Int", [](IntVariableEventListener& x) {
        x.type = IntVariableEventListener::Type::OnBiggerOrEqual;
        x.target = 10;
    });
    // With "at least 10", the 9 and the 3 are passed over, and the repeated 12 fires twice
    // although the value did not change.
    for (int v : {9, 10, 11, 12, 12, 3}) integer->SetValue(v);
    EXPECT_EQ(sink->ints, (std::vector<int>{10, 11, 12, 12}));
}

TEST_F(VariableListeners, WithoutCallOnListenerOnlyCheckFiresAndOnlyWhenTheConditionHolds) {
    auto* l = listener<IntVariableEventListener>("Int", [](IntVariableEventListener& x) {
        x.callOnListener = false;
        x.type = IntVariableEventListener::Type::OnBigger;
        x.target = 10;
    });
    integer->SetValue(20);
    integer->SetValue(30);
    EXPECT_TRUE(sink->ints.empty());
    // The listener has not subscribed at all. Check reads the value as it stands: 30 is above 10
    // and fires, the 20 before it leaves no trace, and the later 5 fails the condition.
    EXPECT_EQ(integer->subscriberCount(), 0u);
    l->Check();
    integer->SetValue(5);
    l->Check();
    EXPECT_EQ(sink->ints, std::vector<int>{30});
}

TEST_F(VariableListeners, BoolListenersFireOnTheirValueWithIt) {
    using T = BoolVariableEventListener::Type;
    const std::pair<T, std::vector<bool>> cases[] = {{T::OnTrue, {true}}, {T::OnFalse, {false, false}}};
    for (const auto& [type, want] : cases) {
        auto* l = listener<BoolVariableEventListener>("Bool", [&](BoolVariableEventListener& x) { x.type = type; });
        // True is written once and false twice, hence the lists of one and two. The second case
        // begins with the flag already false, and its first write of false still has to fire.
        for (bool v : {false, true, false}) flag->SetValue(v);
        EXPECT_EQ(sink->bools, want) << static_cast<int>(type);
        drop(l);
    }
}

TEST_F(VariableListeners, FloatEqualityIsExactAndNaNMeetsNoCondition) {
    auto* equal = listener<FloatVariableEventListener>("Float", [](FloatVariableEventListener& x) { x.target = 0.5f; });
    for (float v : {0.5f, 0.50001f, 0.49999f}) real->SetValue(v);
    EXPECT_EQ(sink->floats, std::vector<float>{0.5f});
    drop(equal);

    using T = FloatVariableEventListener::Type;
    for (T type : {T::OnEqual, T::OnBigger, T::OnSmaller, T::OnBiggerOrEqual, T::OnSmallerOrEqual}) {
        auto* l = listener<FloatVariableEventListener>("Float", [&](FloatVariableEventListener& x) {
            x.type = type;
            x.target = 0.5f;
        });
        // A comparison with NaN is false, so none of the five may fire. Writing "at least" as "not
        // smaller" would let NaN through.
        real->SetValue(std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE(sink->floats.empty()) << static_cast<int>(type);
        drop(l);
    }
}

TEST_F(VariableListeners, AReplayingVariableIsCheckedAtTheFirstFrame) {
    auto* replayed = engine.assets().load<engine::SharedInt>("V/Replayed");
    auto* l = listener<IntVariableEventListener>("Int", [&](IntVariableEventListener& x) {
        x.variable = replayed;
        x.target = 10;
    }, false);
    EXPECT_TRUE(sink->ints.empty()) << "nothing is subscribed before the first frame";
    // This frame subscribes the listener, and the replaying variable hands over its initial 10 at
    // once, which equals the target without a write.
    engine.step(0.02);
    EXPECT_EQ(sink->ints, std::vector<int>{10});
    drop(l);

    // The same listener on a variable that does not replay waits for a write.
    listener<IntVariableEventListener>("Int", [&](IntVariableEventListener& x) { x.variable = integer; });
    EXPECT_TRUE(sink->ints.empty());
}

TEST_F(VariableListeners, ADestroyedListenerIsNotCalledByLaterWrites) {
    auto* l = listener<IntVariableEventListener>("Int", [&](IntVariableEventListener& x) { x.target = 1; });
    integer->SetValue(1);
    ASSERT_EQ(sink->ints.size(), 1u);
    drop(l);
    integer->SetValue(1);
    EXPECT_TRUE(sink->ints.empty());
    // The sink was cleared by drop, so its staying empty shows no call was made; the count shows
    // the subscription itself is gone.
    EXPECT_EQ(integer->subscriberCount(), 0u);
}

TEST_F(VariableListeners, AMissingVariableIsReportedNotFollowed) {
    engine::LogCapture log;
    // The capture is made before the listener, since the first line is logged while the helper
    // steps the first frame. Check on the missing variable adds a second line and raises nothing.
    auto* l = listener<BoolVariableEventListener>("Bool", [](BoolVariableEventListener& x) { x.variable = nullptr; });
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].message.find("/Listener"), std::string::npos) << log.lines()[0].message;
    l->Check();
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[1].severity, engine::LogSeverity::Warning);
    EXPECT_TRUE(sink->bools.empty());
}
