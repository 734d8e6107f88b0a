/*
 * Drives the game's events through their main paths: immediate and delayed raises, listener
 * registration, events that carry an object, raises on scene load and runaway recursion. Most
 * tests hook callbacks to EventMarks, whose methods append a line to one shared list, and then
 * compare that list with the expected order. The scene-load tests count through SharedInt assets
 * instead, since scenes and their listeners are read from files there. Listeners get their fields
 * while switched off and register when enabled. Delays follow game time, so those tests step the
 * engine by fixed amounts and look just before and at the due moment.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "engine/vars/SharedVariable.h"
#include "game/GameModule.h"
#include "game/events/CallGameEvent.h"
#include "game/events/GameEvent.h"
#include "game/events/GameEventListener.h"
#include "game/events/GameEventWith.h"
#include "tests/support/TempContent.h"

using engine::SceneObject;
using engine::Value;
using game::GameEvent;
using game::GameEventListener;
using Marks = std::vector<std::string>;

namespace {

// Callback targets for the tests: every call leaves a line in one shared list.
struct EventMarks : engine::Component {
    // The function-local static lives as long as the process, so marks from an earlier test would
    // remain; the fixture's SetUp clears them.
    static Marks& log() {
        static Marks l;
        return l;
    }
    void Mark(std::string what) { log().push_back(std::move(what)); }
    // A null object is written as "nothing", which lets a test tell a call without an object from
    // no call at all.
    void Saw(SceneObject* o) { log().push_back("saw " + (o ? o->name() : std::string("nothing"))); }

    // Callback lists name their methods by string, so "Mark" and "Saw" have to be reflected before
    // a response that uses them can be called.
    static void registerType() {
        engine::reflect<EventMarks>("GameEventTest.EventMarks")
            .base<engine::Component>()
            .method("Mark", &EventMarks::Mark)
            .method("Saw", &EventMarks::Saw);
    }
};

class GameEvents : public ::testing::Test {
protected:
    void SetUp() override {
        game::registerGameModule();
        EventMarks::registerType();
        EventMarks::log().clear();
        // The engine member already exists when SetUp runs; the files are needed only by the time
        // they are loaded below or in a test.
        content.write("Events/E", R"({"type": "GameEvent"})");
        content.write("Events/WithObject", R"({"type": "GameEventWithSceneObject"})");
        event = engine.assets().load<GameEvent>("Events/E");
        // The event's own response leaves the word "event", which separates it in the list from
        // the listeners' names.
        event->Response.add(marks, "Mark", Value(std::string("event")));
    }

    // A listener on `name` that marks its name; built switched off so its fields are set before
    // it registers, then enabled unless asked not to be.
    GameEventListener* listener(const std::string& name, bool active = true) {
        SceneObject* o = engine.createObject(name);
        // On an active object addComponent would enable the listener at once, still without its
        // Event, and that logs a warning, as the test with the Lonely object shows.
        o->setActive(false);
        auto* l = o->addComponent<GameEventListener>();
        l->Event = event;
        l->Response.add(marks, "Mark", Value(name));
        // Registration happens here when `active` is true; with false the listener stays unknown
        // to the event until something switches its object on.
        o->setActive(active);
        return l;
    }

    // Declaration order matters: the engine takes this directory, and the scene and the marks
    // object below are made through the engine.
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
    EventMarks* marks = engine.createObject("Marks")->addComponent<EventMarks>();
    GameEvent* event = nullptr;
};

}  // namespace

TEST_F(GameEvents, TheOwnResponseRunsFirstThenListenersNewestFirst) {
    event->Raise();
    EXPECT_EQ(EventMarks::log(), Marks{"event"}) << "no listener is needed for the event's own response";

    EventMarks::log().clear();
    listener("A");
    listener("B");
    listener("C");
    event->Raise();
    EXPECT_EQ(EventMarks::log(), (Marks{"event", "C", "B", "A"}));
    // The count includes the first raise, which had no listeners.
    EXPECT_EQ(event->raiseCount(), 2);
}

TEST_F(GameEvents, RegistrationKeepsOneEntryPerListener) {
    GameEventListener* a = listener("A");
    GameEventListener* off = listener("Off", false);
    // The listener registered itself when it was enabled, so this is a second registration, and it
    // must not lead to a second call.
    event->RegisterListener(a);
    // This listener was never enabled, so there is nothing to take out; the call has to leave A's
    // entry alone.
    event->UnregisterListener(off);
    EXPECT_EQ(event->listenerCount(), 1u);
    event->Raise();
    EXPECT_EQ(EventMarks::log(), (Marks{"event", "A"}));

    a->setEnabled(false);
    EXPECT_EQ(event->listenerCount(), 0u) << "a listener is registered exactly while it is enabled";
}

TEST_F(GameEvents, ListenersSwitchedDuringARaiseAreCalledAtMostOnceAndNewOnesWaitForTheNextRaise) {
    // A, B and C are enabled in that order; D starts switched off. Each action runs in the named
    // listener's response, after its mark, and switches the object of another listener.
    struct Action {
        // Both `in` and `target` are indices into the listener vector built for the case, written
        // with the enum names below.
        int in;
        int target;
        bool active;
    };
    struct Case {
        const char* name;
        std::vector<Action> actions;
        Marks first, second;
    };
    // The order has to match the vector below, where A is created first and D last.
    enum { A, B, C, D };
    // Calls run newest first: C, B, A. When C disables B, B's turn has not come, so the first
    // raise gives C, A; when B disables C, C has already answered and is missing from the second
    // raise only. D, enabled during a raise, becomes the newest entry: it waits for the next raise
    // and then comes first.
    const Case cases[] = {
        {"B enables D", {{B, D, true}}, {"event", "C", "B", "A"}, {"event", "D", "C", "B", "A"}},
        {"B disables itself", {{B, B, false}}, {"event", "C", "B", "A"}, {"event", "C", "A"}},
        {"C disables itself", {{C, C, false}}, {"event", "C", "B", "A"}, {"event", "B", "A"}},
        {"B disables C, already called", {{B, C, false}}, {"event", "C", "B", "A"}, {"event", "B", "A"}},
        {"C disables B, still to come", {{C, B, false}}, {"event", "C", "A"}, {"event", "C", "A"}},
        {"C disables itself and B", {{C, C, false}, {C, B, false}}, {"event", "C", "A"}, {"event", "A"}},
        {"C disables A and B, enables D",
         {{C, A, false}, {C, B, false}, {C, D, true}},
         {"event", "C"},
         {"event", "D", "C"}},
    };
    for (const Case& c : cases) {
        std::vector<GameEventListener*> ls{listener("A"), listener("B"), listener("C"), listener("D", false)};
        // Added behind the name mark, so a listener that switches itself off has already left its
        // mark.
        for (const Action& a : c.actions)
            ls[static_cast<std::size_t>(a.in)]->Response.add(&ls[static_cast<std::size_t>(a.target)]->object(),
                                                             "SetActive", Value(a.active));
        EventMarks::log().clear();
        event->Raise();
        EXPECT_EQ(EventMarks::log(), c.first) << c.name << ", first raise";
        EventMarks::log().clear();
        // The actions are still attached and run again, but they repeat a state already reached,
        // so this raise shows the settled registration.
        event->Raise();
        EXPECT_EQ(EventMarks::log(), c.second) << c.name << ", second raise";
        for (GameEventListener* l : ls) engine.destroy(&l->object());
        engine.step(0.02);
        // The cases share one event, so a listener still registered here would answer in the next
        // case.
        ASSERT_EQ(event->listenerCount(), 0u) << c.name;
    }
}

TEST_F(GameEvents, ADelayedResponseFollowsInGameTimeOncePerRaiseEvenAfterTheListenerIsDisabled) {
    GameEventListener* l = listener("L");
    l->WithDelayedResponse = true;
    l->millisecondsDelay = 500;
    l->DelayedResponsee.add(marks, "Mark", Value(std::string("late")));

    // The delayed response of this raise falls due at 0.5 s.
    event->Raise();                            // at 0 s of game time
    for (int i = 0; i < 2; ++i) engine.step(0.1);
    event->Raise();                            // at 0.2 s
    EXPECT_EQ(EventMarks::log(), (Marks{"event", "L", "event", "L"}));
    for (int i = 0; i < 2; ++i) engine.step(0.1);
    // Done at 0.4 s, with both delayed responses still waiting.
    l->object().setActive(false);
    EventMarks::log().clear();
    engine.step(0.1);
    EXPECT_EQ(EventMarks::log(), Marks{"late"}) << "due at 0.5 s; disabling cancels nothing";
    // Set after the first response, with the clock at 0.5 s: a step of 0.1 s now adds 0.05 s, so
    // three steps reach 0.65 s and the fourth reaches 0.7 s.
    engine::Time::setTimeScale(0.5);
    for (int i = 0; i < 3; ++i) engine.step(0.1);
    EXPECT_EQ(EventMarks::log(), Marks{"late"}) << "at half speed 0.3 s of frames are only 0.15 s of game time";
    engine.step(0.1);
    EXPECT_EQ(EventMarks::log(), (Marks{"late", "late"})) << "the second raise's response, due at 0.7 s";
}

TEST_F(GameEvents, WithoutTheDelayedFlagTheDelayedListIsIgnored) {
    GameEventListener* l = listener("L");
    l->millisecondsDelay = 100;
    l->DelayedResponsee.add(marks, "Mark", Value(std::string("late")));
    event->Raise();
    // Ten steps make one second, ten times the delay, so a response that was merely late would
    // show up.
    for (int i = 0; i < 10; ++i) engine.step(0.1);
    EXPECT_EQ(EventMarks::log(), (Marks{"event", "L"}));
}

TEST_F(GameEvents, RaiseWithDelayRaisesOncePerCallWhenDue) {
    event->RaiseWithDelay(300);
    engine.step(0.1);
    // Called at 0.1 s, so it is due at 0.4 s, while the first call stays due at 0.3 s. The second
    // call neither replaces nor postpones the first.
    event->RaiseWithDelay(300);
    EXPECT_EQ(event->raiseCount(), 0) << "nothing is raised at the call";
    engine.step(0.1);
    engine.step(0.1);
    EXPECT_EQ(event->raiseCount(), 1);
    engine.step(0.1);
    EXPECT_EQ(event->raiseCount(), 2);

    // Starts after the earlier raises, so what it holds comes from the negative delay.
    engine::LogCapture log;
    event->RaiseWithDelay(-5);
    EXPECT_TRUE(log.contains("negative"));
    // Even with no delay the raise is checked after a step, not directly after the call.
    engine.step(0.02);
    EXPECT_EQ(event->raiseCount(), 3) << "a negative delay counts as none";
}

TEST_F(GameEvents, AListenerWithoutAnEventWarnsNamingItsObject) {
    engine::LogCapture log;
    SceneObject* parent = engine.createObject("Panel");
    SceneObject* o = engine.createObject("Lonely", parent);
    // The object is active, so the listener is enabled inside this call and the warning is already
    // logged when it returns.
    auto* l = o->addComponent<GameEventListener>();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].severity, engine::LogSeverity::Warning);
    EXPECT_NE(log.lines()[0].message.find("/Panel/Lonely"), std::string::npos) << log.lines()[0].message;
    // Disabling must cope with the missing event too; the raise after it shows that the other
    // event is unaffected.
    l->setEnabled(false);
    event->Raise();
    EXPECT_EQ(EventMarks::log(), Marks{"event"});
}

TEST_F(GameEvents, TypedEventsHandTheirObjectToTheResponsesAndTheDelayedRaise) {
    auto* typed = engine.assets().load<game::GameEventWithSceneObject>("Events/WithObject");
    // No argument is stored with the callback, so the object given to Raise is passed in its
    // place.
    typed->Response.add(marks, "Saw");
    SceneObject* o = engine.createObject("Typed");
    o->setActive(false);
    auto* l = o->addComponent<game::GameEventListenerWithSceneObject>();
    l->Event = typed;
    l->Response.add(marks, "Saw");
    l->WithDelayedResponse = true;
    l->millisecondsDelay = 100;
    // This entry has a fixed argument, so it writes "late" whatever object the event carries.
    l->DelayedResponsee.add(marks, "Mark", Value(std::string("late")));
    o->setActive(true);

    SceneObject* target = engine.createObject("Target");
    typed->Raise(target);
    // One line comes from the event's own response and one from the listener's.
    EXPECT_EQ(EventMarks::log(), (Marks{"saw Target", "saw Target"}));
    engine.step(0.1);
    EXPECT_EQ(EventMarks::log().back(), "late");

    // The item waits with the raise; destroyed meanwhile, it arrives as nothing, not as freed memory.
    EventMarks::log().clear();
    typed->RaiseWithDelay(target, 200);
    // Destroyed with 200 ms still to wait, so the pending raise outlives its object.
    engine.destroy(target);
    engine.step(0.1);
    EXPECT_TRUE(EventMarks::log().empty());
    engine.step(0.1);
    EXPECT_EQ(EventMarks::log(), (Marks{"saw nothing", "saw nothing"}));
    // One direct raise plus one delayed raise; losing the object did not cancel the second.
    EXPECT_EQ(typed->dumpState()["raised"], 2);
}

// --- raising on scene loads, through the service registry ---------------------------------------

namespace {

class SceneLoadEvents : public ::testing::Test {
protected:
    void SetUp() override {
        game::registerGameModule();
        // Both events are listed in the storage, so the flag CallOnSceneLoad is what sets them
        // apart.
        content.write("Resources/SatchelStorage", R"({"type": "Storage", "fields": {"_assets": [
            {"asset": "Events/OnLoad"}, {"asset": "Events/Quiet"}]}})");
        // Each raise adds 1 to V/Raised, which turns a counter asset into a record of how often
        // the event fired.
        content.write("Events/OnLoad", R"({"type": "GameEvent", "fields": {"CallOnSceneLoad": true,
            "Response": [{"target": {"asset": "V/Raised"}, "method": "Add", "arg": 1}]}})");
        content.write("Events/Quiet", R"({"type": "GameEvent", "fields": {
            "Response": [{"target": {"asset": "V/Quiet"}, "method": "Add", "arg": 1}]}})");
        for (const char* v : {"V/Raised", "V/Quiet", "V/Heard"}) content.write(v, R"({"type": "SharedInt"})");
        content.write("ReloadScene", R"({"type": "ReloadScene"})");
        // The scene's own listener answering shows the raise comes after the scene is enabled.
        const std::string scene = R"({"objects": [{"id": "l", "name": "Listener", "components": [
            {"type": "GameEventListener", "fields": {"Event": {"asset": "Events/OnLoad"},
             "Response": [{"target": {"asset": "V/Heard"}, "method": "Add", "arg": 1}]}}]}]})";
        // Both scenes hold the same listener, so V/Heard should grow by one per load whichever
        // scene comes in.
        content.write("Scenes/First", scene);
        content.write("Scenes/Second", scene);
    }
    void TearDown() override { engine::Prefs::use(nullptr); }
    // Loading the path again gives the asset that the responses have changed, so this reads the
    // live counter.
    int value(const std::string& path) { return engine.assets().load<engine::SharedInt>(path)->Value(); }

    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
};

}  // namespace

TEST_F(SceneLoadEvents, AMarkedEventRaisesAfterEverySceneLoadIncludingReloads) {
    engine.boot("First");
    EXPECT_EQ(value("V/Raised"), 1);
    EXPECT_EQ(value("V/Heard"), 1);

    engine.assets().load<game::ReloadScene>("ReloadScene")->Raise();
    // The checks wait for a step, in which the requested reload is carried out.
    engine.step(0.02);
    EXPECT_EQ(engine.activeScene()->name(), "First");
    EXPECT_EQ(value("V/Raised"), 2);
    // Had the old scene's listener stayed registered, two listeners would have answered and the
    // counter would read 3.
    EXPECT_EQ(value("V/Heard"), 2) << "only the reloaded scene's listener answers";

    engine.loadScene("Second");
    engine.step(0.02);
    EXPECT_EQ(value("V/Raised"), 3);
    EXPECT_EQ(value("V/Heard"), 3);
    EXPECT_EQ(value("V/Quiet"), 0) << "an unmarked event is not raised by scene loads";
}

// Events that raise themselves, or each other, from their responses: the nesting stops at its
// bound with one error naming the event, and the next raise of the same events behaves the same.
struct RunawayCase {
    const char* name;
    // Defined as a friend inside the struct so that GoogleTest's lookup finds it and prints the
    // name.
    friend void PrintTo(const RunawayCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::pair<std::string, std::string>> files;  // event path, its file
    std::vector<std::pair<std::string, long>> raised;          // per event, after one outer raise
    std::string stopped;                                       // the event the error names
};

// Takes the ready event and the marks from GameEvents and adds the parameter, so the test can
// raise an unrelated event afterwards.
class RunawayRaises : public GameEvents, public ::testing::WithParamInterface<RunawayCase> {};

TEST_P(RunawayRaises, StopAtTheBoundWithOneErrorAndTheGameGoesOn) {
    const RunawayCase& c = GetParam();
    for (auto& [path, text] : c.files) content.write(path, text);
    // The first file of a case is the event raised from outside; the others are reached through
    // responses.
    engine::Asset* first = engine.assets().load(c.files.front().first);
    auto raiseFirst = [&] {
        // The two event types share no raise call: the plain one takes nothing, the typed one
        // takes an object, and null is enough here.
        if (auto* plain = dynamic_cast<GameEvent*>(first)) plain->Raise();
        else dynamic_cast<game::GameEventWithSceneObject*>(first)->Raise(nullptr);
    };
    engine::LogCapture log;
    // The second round would stop early, with smaller counts, if the first had left its nesting
    // depth behind.
    for (long round = 1; round <= 2; ++round) {
        raiseFirst();
        // The counts add up over the rounds: an event expected to raise 64 times reads 64, then
        // 128.
        for (auto& [path, count] : c.raised)
            EXPECT_EQ(engine.assets().load(path)->dumpState().at("raised"), round * count) << path << ", round " << round;
        std::vector<std::string> errors;
        for (auto& l : log.lines())
            if (l.severity == engine::LogSeverity::Error) errors.push_back(l.message);
        // The capture spans both rounds, so the number of errors has to equal the round number.
        ASSERT_EQ(errors.size(), static_cast<std::size_t>(round)) << "one error per runaway";
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the given text.
        EXPECT_EQ(errors.back().rfind("event \"" + c.stopped + "\" raised with 64 raises already under way", 0), 0u)
            << errors.back();
    }
    // Everything else still raises as before.
    event->Raise();
    EXPECT_EQ(EventMarks::log(), Marks{"event"});
    engine.step(0.02);
}

// Builds an event file whose response calls Raise on each target in order. Naming a target twice
// yields two entries, which would double the raises at each level if nothing cut them off.
std::string raising(const char* type, std::vector<std::string> targets) {
    std::string entries;
    for (auto& t : targets)
        entries += (entries.empty() ? "" : ", ") + std::string(R"({"target": {"asset": ")") + t + R"("}, "method": "Raise"})";
    return std::string(R"({"type": ")") + type + R"(", "fields": {"Response": [)" + entries + "]}}";
}

// Raises 1 to 64 run and the 65th is refused. With two entries per response the count is still 64
// with one error, so the remaining entries are dropped once the bound is hit. In the ring Ping has
// the odd turns and Pong the even ones: 32 each, and the refused 65th is Ping's, which is why the
// error names it.
INSTANTIATE_TEST_SUITE_P(
    Events, RunawayRaises,
    ::testing::Values(
        RunawayCase{"FromItsOwnResponse",
                    {{"Events/Loop", raising("GameEvent", {"Events/Loop"})}},
                    {{"Events/Loop", 64}},
                    "Events/Loop"},
        RunawayCase{"TwiceFromItsOwnResponse",
                    {{"Events/Loop", raising("GameEvent", {"Events/Loop", "Events/Loop"})}},
                    {{"Events/Loop", 64}},
                    "Events/Loop"},
        RunawayCase{"ARingOfTwo",
                    {{"Events/Ping", raising("GameEvent", {"Events/Pong"})},
                     {"Events/Pong", raising("GameEvent", {"Events/Ping"})}},
                    {{"Events/Ping", 32}, {"Events/Pong", 32}},
                    "Events/Ping"},
        RunawayCase{"ATypedEventFromItsOwnResponse",
                    {{"Events/Typed", raising("GameEventWithSceneObject", {"Events/Typed"})}},
                    {{"Events/Typed", 64}},
                    "Events/Typed"}),
    [](const ::testing::TestParamInfo<RunawayCase>& row) { return std::string(row.param.name); });
