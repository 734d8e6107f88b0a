#include <gtest/gtest.h>

#include "engine/EngineModule.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Startup.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempContent.h"

using namespace engine;
using Log = std::vector<std::string>;

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineTypes();
        Recorder::registerType();
        Recorder::log().clear();
        content.write("Scenes/One", R"({"objects": [
            {"id": "a", "name": "A", "components": [{"type": "Recorder"}]},
            {"id": "hidden", "name": "Hidden", "hideFlags": "HideInHierarchy"}]})");
        content.write("Scenes/Two", R"({"objects": [{"name": "B", "components": [{"type": "Recorder"}]}]})");
        engine.onSceneLoaded([](Scene& s, LoadMode m) {
            Recorder::log().push_back("loaded " + s.name() + (m == LoadMode::Single ? " single" : " additive"));
        });
    }
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
};

TEST_F(Scenes, TheLoadedNotificationComesAfterEnabledAndBeforeStart) {
    engine.loadSceneNow("One");
    engine.step(0.02);
    EXPECT_EQ(Recorder::log(), (Log{"A.created", "A.enabled", "loaded One single", "A.start", "A.update"}));
}

TEST_F(Scenes, LoadsAskedForDuringAFrameHappenAtItsEnd) {
    engine.loadSceneNow("One");
    engine.loadScene("Two", LoadMode::Additive);
    EXPECT_EQ(engine.loadedScenes().size(), 1u);
    Recorder::log().clear();
    engine.step(0.02);
    EXPECT_EQ(Recorder::log(), (Log{"A.start", "A.update", "B.created", "B.enabled", "loaded Two additive"}));
    EXPECT_EQ(engine.loadedScenes().size(), 2u);
    EXPECT_EQ(engine.activeScene()->name(), "One") << "an additive load keeps the active scene";

    Recorder::log().clear();
    engine.loadScene("Two");
    engine.step(0.02);
    EXPECT_EQ(Recorder::log(), (Log{"B.start", "A.update", "B.update", "A.disabled", "A.destroyed", "B.disabled",
                                    "B.destroyed", "B.created", "B.enabled", "loaded Two single"}));
    ASSERT_EQ(engine.loadedScenes().size(), 1u);
    EXPECT_EQ(engine.activeScene()->name(), "Two");
}

TEST_F(Scenes, SurvivingObjectsOutliveSingleLoadsAndReloadsRunAgain) {
    Scene& s = engine.loadSceneNow("One");
    SceneObject* keep = engine.createObject("Keeper");
    keep->addComponent<Recorder>();
    engine.dontDestroyOnLoad(keep);
    EXPECT_EQ(keep->scene(), engine.survivingScene());
    (void)s;
    Recorder::log().clear();
    engine.loadScene(engine.activeScene()->name());
    engine.step(0.02);
    Ref<SceneObject> kept(keep);
    EXPECT_TRUE(kept);
    EXPECT_EQ(engine.sceneLoadCount(), 2);
    EXPECT_NE(std::find(Recorder::log().begin(), Recorder::log().end(), "loaded One single"), Recorder::log().end());
    EXPECT_EQ(std::count(Recorder::log().begin(), Recorder::log().end(), "Keeper.disabled"), 0);
}

TEST_F(Scenes, ABrokenSceneLeavesTheLoadedOneAlone) {
    engine.loadSceneNow("One");
    content.write("Scenes/Broken", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    EXPECT_THROW(engine.loadSceneNow("Broken"), Error);
    ASSERT_NE(engine.activeScene(), nullptr);
    EXPECT_EQ(engine.activeScene()->name(), "One");
    EXPECT_EQ(engine.activeScene()->roots().size(), 2u);
}

TEST_F(Scenes, StartupHooksRunInStageOrderThenTheFirstScene) {
    Startup::add(StartupStage::BeforeFirstScene, "test.before", [] { Recorder::log().push_back("before"); });
    Startup::add(StartupStage::Earliest, "test.earliest", [] { Recorder::log().push_back("earliest"); });
    engine.boot("Two");
    EXPECT_EQ(Recorder::log(), (Log{"earliest", "before", "B.created", "B.enabled", "loaded Two single"}));
    Startup::clear();
}
