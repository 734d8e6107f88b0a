/*
 * Checks at which moments in an object's life a CallGameEvent runs its callback list, and when a
 * raised ReloadScene asset really loads the scene. The first test binds the fixture's counter to
 * the list and reads it after each stage of one life, so a firing is tied to the stage it happened
 * in. The reload tests raise the asset, then step the engine, because the load waits for the end
 * of the frame; the last one lets the engine shut down instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/app/EnumExtensions.h"
#include "game/events/CallGameEvent.h"
#include "tests/support/TempContent.h"

using engine::SceneObject;
using game::CallGameEvent;
using Stages = std::vector<std::string>;

namespace {

// Counts the calls of a callback list.
struct CallCounter : engine::Component {
    int calls = 0;
    void Hit() { ++calls; }
    // Makes Hit reachable by its name, which is how the test adds it to gameEvent.
    static void registerType() {
        engine::reflect<CallCounter>("CallGameEventTest.CallCounter")
            .base<engine::Component>()
            .method("Hit", &CallCounter::Hit);
    }
};

class CallGameEvents : public ::testing::Test {
protected:
    void SetUp() override {
        game::registerGameModule();
        CallCounter::registerType();
    }
    // Declaration order matters here: the engine takes the folder's path, and the scene and
    // counter are made by the engine. SetUp() runs after these members exist and before the test
    // body.
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
    CallCounter* counter = engine.createObject("Counter")->addComponent<CallCounter>();
};

}  // namespace

TEST_F(CallGameEvents, EachMomentFiresOnlyItsOwnStages) {
    // One life: the object is switched on, runs two frames, has the component switched off and on
    // twice, gets Call() twice, and is destroyed twice over. A stage shows once per firing in it.
    struct Case {
        CallGameEvent::CallOn callOn;
        Stages fired;
    };
    const Case cases[] = {
        {CallGameEvent::CallOn::Created, {"activate"}},
        {CallGameEvent::CallOn::FirstFrame, {"frames"}},
        {CallGameEvent::CallOn::Enabled, {"activate", "re-enable", "re-enable"}},
        {CallGameEvent::CallOn::Call, {"call", "call"}},
        {CallGameEvent::CallOn::Destroyed, {"destroy"}},
    };
    for (const Case& c : cases) {
        const std::string name = game::EnumExtensions::Name(c.callOn).value_or("?");
        counter->calls = 0;
        Stages fired;
        // Turns the calls counted since the last stage into labels and resets the count. Two hits
        // during the re-enable loop add "re-enable" twice; a stage without hits adds nothing.
        auto stage = [&](const std::string& label) {
            for (int i = 0; i < counter->calls; ++i) fired.push_back(label);
            counter->calls = 0;
        };
        SceneObject* o = engine.createObject(name);
        // The object is off while the component is added and set up, so activation comes after
        // callOn and the callback are in place. No expected list contains "while inactive", so a
        // firing before activation fails the row.
        o->setActive(false);
        auto* call = o->addComponent<CallGameEvent>();
        call->callOn = c.callOn;
        call->gameEvent.add(counter, "Hit");
        stage("while inactive");
        o->setActive(true);
        stage("activate");
        engine.step(0.02);
        engine.step(0.02);
        stage("frames");
        for (int i = 0; i < 2; ++i) {
            call->setEnabled(false);
            call->setEnabled(true);
        }
        stage("re-enable");
        call->Call();
        call->Call();
        stage("call");
        // Both requests are made before the next step, yet a single "destroy" is expected: asking
        // again for the component must not run the hook a second time.
        engine.destroy(o);
        engine.destroy(call);
        engine.step(0.02);
        engine.step(0.02);
        stage("destroy");
        EXPECT_EQ(fired, c.fired) << name;
    }
}

TEST_F(CallGameEvents, ReloadSceneReloadsTheActiveSceneAtTheEndOfTheFrame) {
    content.write("Scenes/Level", R"({"objects": [{"id": "a", "name": "A"}]})");
    content.write("ReloadScene", R"({"type": "ReloadScene"})");
    auto* reload = engine.assets().load<game::ReloadScene>("ReloadScene");
    engine.loadSceneNow("Level");
    // A Ref turns false once its object is destroyed, so the old object can still be asked about
    // after the reload.
    engine::Ref<SceneObject> before(engine.activeScene()->findRoot("A"));
    // The first load of "Level" may already be counted, so the reload is measured as a difference.
    const int loads = engine.sceneLoadCount();

    reload->Raise();
    EXPECT_TRUE(before) << "nothing is reloaded inside the call";
    engine.step(0.02);
    EXPECT_FALSE(before) << "the old scene's objects are gone";
    ASSERT_NE(engine.activeScene(), nullptr);
    EXPECT_EQ(engine.activeScene()->name(), "Level");
    EXPECT_NE(engine.activeScene()->findRoot("A"), nullptr);
    EXPECT_EQ(engine.sceneLoadCount(), loads + 1);
    EXPECT_EQ(engine.loadedScenes().size(), 1u) << "the reload replaces the scene, it does not add a copy";
}

TEST_F(CallGameEvents, ReloadSceneWithoutAnActiveSceneLogsAnError) {
    content.write("ReloadScene", R"({"type": "ReloadScene"})");
    auto* reload = engine.assets().load<game::ReloadScene>("ReloadScene");
    engine.setActiveScene(nullptr);
    // Opened after the setup, so the single expected line can come only from Raise() or the step
    // after it.
    engine::LogCapture log;
    reload->Raise();
    engine.step(0.02);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].severity, engine::LogSeverity::Error);
    // Still 0 although the fixture has a scene: createScene() does not count as a load.
    EXPECT_EQ(engine.sceneLoadCount(), 0);
}

// The screen manager and the sound player keep their objects across scene loads, so a reload
// wired to a destroyed hook of such an object meets the engine's shutdown at the end of every run.
TEST(CallGameEventAtShutdown, AReloadFromASurvivingObjectsDestroyedHookIsIgnored) {
    game::registerGameModule();
    // Declared outside the inner block so that it is still listening when the engine is destroyed
    // at the closing brace, which is when the keeper's hook runs.
    engine::LogCapture log;
    {
        TempContent content;
        content.write("ReloadScene", R"({"type": "ReloadScene"})");
        content.write("Scenes/Main", R"({"objects": [{"id": "keeper", "components": [
            {"type": "CallGameEvent", "fields": {"callOn": "Destroyed",
             "gameEvent": [{"target": {"asset": "ReloadScene"}, "method": "Raise"}]}}]}]})");
        // Declared after content and therefore destroyed before it, so the content folder outlives
        // the engine.
        engine::Engine engine{engine::EngineOptions{content.dir()}};
        engine::Scene& scene = engine.loadSceneNow("Main");
        engine.dontDestroyOnLoad(scene.roots().front().get());
        engine.step(0.02);
    }
    EXPECT_TRUE(log.contains("scene load of \"Main\" asked for during shutdown; ignored"));
}
