/*
 * Drives an Engine over scene files in a temporary folder and checks the order in which things
 * happen. Recorder components and a scene-loaded handler write to one shared log, which the tests
 * compare after loading and stepping. loadSceneNow does its work at the call, while loadScene is
 * only queued until the end of the next step, so several tests clear the log in between to see one
 * frame alone.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <utility>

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
        // The engine member is already built by now; the types have to be known before a test
        // reads a scene that names them. The log is static, so entries from the test before are
        // dropped as well.
        registerEngineTypes();
        Recorder::registerType();
        Recorder::log().clear();
        // Hidden carries no Recorder, so it leaves no trace in the log, but it does count as a
        // root.
        content.write("Scenes/One", R"({"objects": [
            {"id": "a", "name": "A", "components": [{"type": "Recorder"}]},
            {"id": "hidden", "name": "Hidden", "hideFlags": "HideInHierarchy"}]})");
        content.write("Scenes/Two", R"({"objects": [{"name": "B", "components": [{"type": "Recorder"}]}]})");
        loadedSubscription = engine.onSceneLoaded([](Scene& s, LoadMode m) {
            Recorder::log().push_back("loaded " + s.name() + (m == LoadMode::Single ? " single" : " additive"));
        });
    }
    // Members are built in this order and destroyed in reverse: the engine needs the folder's
    // path, and the subscription ends before the engine it listens to goes away.
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Subscription loadedSubscription;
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
    // B arrives after the frame's updates, so its start waits for the next step, where it heads
    // the log.
    EXPECT_EQ(Recorder::log(), (Log{"A.start", "A.update", "B.created", "B.enabled", "loaded Two additive"}));
    EXPECT_EQ(engine.loadedScenes().size(), 2u);
    EXPECT_EQ(engine.activeScene()->name(), "One") << "an additive load keeps the active scene";

    Recorder::log().clear();
    engine.loadScene("Two");
    engine.step(0.02);
    // The old scenes are taken down in the order they were loaded, before the new one is created.
    // The B destroyed is the one loaded additively; the B created is a new object.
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
    // Nope is not a registered component type, so the load throws; One must still have both its
    // roots afterwards.
    content.write("Scenes/Broken", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    EXPECT_THROW(engine.loadSceneNow("Broken"), Error);
    ASSERT_NE(engine.activeScene(), nullptr);
    EXPECT_EQ(engine.activeScene()->name(), "One");
    EXPECT_EQ(engine.activeScene()->roots().size(), 2u);
}

TEST_F(Scenes, StartupHooksRunInStageOrderThenTheFirstScene) {
    // Added in the reverse of their stages, so the log can come out right only if the stage
    // decides.
    Startup::add(StartupStage::BeforeFirstScene, "test.before", [] { Recorder::log().push_back("before"); });
    Startup::add(StartupStage::Earliest, "test.earliest", [] { Recorder::log().push_back("earliest"); });
    engine.boot("Two");
    EXPECT_EQ(Recorder::log(), (Log{"earliest", "before", "B.created", "B.enabled", "loaded Two single"}));
    // The hooks are held statically and would otherwise run in later tests of the same process.
    Startup::clear();
}

// Loads asked for in one frame, and what the end of the frame makes of them.
struct LoadsCase {
    const char* name;
    friend void PrintTo(const LoadsCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::pair<std::string, LoadMode>> asked;
    Log loaded;                      // the scene-loaded notifications of the frame
    std::vector<std::string> after;  // the loaded scenes after it
};

class LoadsInOneFrame : public Scenes, public ::testing::WithParamInterface<LoadsCase> {};

TEST_P(LoadsInOneFrame, ASingleLoadSupersedesTheLoadsAskedForBeforeIt) {
    const LoadsCase& c = GetParam();
    engine.loadSceneNow("One");
    engine.step(0.02);
    // The first load counts too, so the frame's own loads are the difference.
    const int loadsBefore = engine.sceneLoadCount();
    Recorder::log().clear();
    for (auto& [scene, mode] : c.asked) engine.loadScene(scene, mode);
    engine.step(0.02);
    Log loaded;
    for (auto& line : Recorder::log())
        if (line.rfind("loaded ", 0) == 0) loaded.push_back(line);
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(engine.sceneLoadCount() - loadsBefore, static_cast<int>(c.loaded.size()));
    std::vector<std::string> after;
    for (Scene* s : engine.loadedScenes()) after.push_back(s->name());
    EXPECT_EQ(after, c.after);
}

// A single load throws out what was queued before it but not what follows: Two single, then One
// additive, gives both. Additive loads are not merged, so asking for Two twice leaves One, Two,
// Two. The last argument turns the case names into test names, so they must be letters and digits
// and differ from one another.
INSTANTIATE_TEST_SUITE_P(
    Frames, LoadsInOneFrame,
    ::testing::Values(
        LoadsCase{"TwoSingleLoads", {{"One", LoadMode::Single}, {"Two", LoadMode::Single}}, {"loaded Two single"}, {"Two"}},
        LoadsCase{"AnAdditiveLoadThenASingleOne",
                  {{"Two", LoadMode::Additive}, {"One", LoadMode::Single}},
                  {"loaded One single"},
                  {"One"}},
        LoadsCase{"ASingleLoadThenAnAdditiveOne",
                  {{"Two", LoadMode::Single}, {"One", LoadMode::Additive}},
                  {"loaded Two single", "loaded One additive"},
                  {"Two", "One"}},
        LoadsCase{"TwoAdditiveLoads",
                  {{"Two", LoadMode::Additive}, {"Two", LoadMode::Additive}},
                  {"loaded Two additive", "loaded Two additive"},
                  {"One", "Two", "Two"}}),
    [](const ::testing::TestParamInfo<LoadsCase>& row) { return std::string(row.param.name); });
