#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/data/Reflection.h"
#include "game/app/AppConfig.h"
#include "game/loader/Storage.h"
#include "tests/support/GameRun.h"

using game::Storage;
using Calls = std::vector<std::string>;

namespace {

// Every call a stand-in service gets, as "<label>.<call>@<scene loads so far>", so that a test
// sees both the order and whether a call came before the first scene.
Calls& calls() {
    static Calls c;
    return c;
}

class Service : public engine::Asset {
public:
    std::string label;
    int order = 0;
    bool fails = false;

protected:
    void note(const char* call) {
        calls().push_back(label + "." + call + "@" + std::to_string(engine::Engine::current().sceneLoadCount()));
        if (fails) throw std::runtime_error(label + " failed");
    }
};

class PlainService : public Service, public game::ILoadable {
public:
    int priority() const override { return order; }
    void Load() override { note("Load"); }
};

class SceneService : public Service, public game::ILoadableByScene {
public:
    int priority() const override { return order; }
    void Load() override { note("Load"); }
    void LoadEverytime() override { note("Every"); }
};

class EarlyService : public Service, public game::ILoadableBeforeScene {
public:
    int priority() const override { return order; }
    void Load() override { note("Load"); }
};

// Both kinds at once: loaded before the scene, and called after every scene load.
class EarlySceneService : public Service, public game::ILoadableBeforeScene, public game::ILoadableByScene {
public:
    int priority() const override { return order; }
    void Load() override { note("Load"); }
    void LoadEverytime() override { note("Every"); }
};

class StorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        game::registerGameModule();
        engine::reflect<Service>("StorageTestService")
            .base<engine::Asset>()
            .field("label", &Service::label)
            .field("priority", &Service::order)
            .field("fails", &Service::fails);
        engine::reflect<PlainService>("StorageTestPlain").base<Service>();
        engine::reflect<SceneService>("StorageTestScene").base<Service>();
        engine::reflect<EarlyService>("StorageTestEarly").base<Service>();
        engine::reflect<EarlySceneService>("StorageTestEarlyScene").base<Service>();
    }
    void SetUp() override { calls().clear(); }

    // Writes the asset "S/<label>" of `type` and returns its path.
    std::string service(const std::string& type, const std::string& label, int priority, bool fails = false) {
        const std::string path = "S/" + label;
        run.content.write(path, R"({"type": "StorageTest)" + type + R"(", "fields": {"label": ")" + label +
                                    R"(", "priority": )" + std::to_string(priority) +
                                    (fails ? R"(, "fails": true)" : "") + "}}");
        return path;
    }

    GameRun run;
};

TEST_F(StorageTest, ServicesLoadOnceOnTheFirstSceneInAscendingPriority) {
    run.registry({service("Plain", "p3", 3), service("Plain", "m1", -1), service("Plain", "z0", 0),
                  service("Plain", "p2", 2), service("Plain", "p1", 1)});
    auto& engine = run.boot();
    const Calls loaded{"m1.Load@1", "z0.Load@1", "p1.Load@1", "p2.Load@1", "p3.Load@1"};
    EXPECT_EQ(calls(), loaded);
    EXPECT_TRUE(Storage::isLoaded());

    // Without scene-bound services, later loads of either mode have nothing to do.
    engine.loadSceneNow("Extra");
    engine.loadSceneNow("Main", engine::LoadMode::Additive);
    EXPECT_EQ(calls(), loaded);
}

TEST_F(StorageTest, EachKindLoadsAtItsOwnMomentAndSceneBoundOnesRunAfterEveryLoad) {
    // Listed out of order on purpose; sorted they are plain 0, scene 1, early 2, both 3.
    run.registry({service("EarlyScene", "both", 3), service("Scene", "scene", 1), service("Early", "early", 2),
                  service("Plain", "plain", 0)});
    auto& engine = run.start();
    engine.boot("Main");
    EXPECT_EQ(calls(), (Calls{// Start-up, before any scene: the before-scene services only.
                              "early.Load@0", "both.Load@0",
                              // First scene: every other service loads once, then the per-scene pass.
                              "plain.Load@1", "scene.Load@1", "scene.Every@1", "both.Every@1"}));

    calls().clear();
    engine.loadSceneNow("Extra");
    engine.loadSceneNow("Main", engine::LoadMode::Additive);
    EXPECT_EQ(calls(), (Calls{"scene.Every@2", "both.Every@2", "scene.Every@3", "both.Every@3"}));
}

TEST_F(StorageTest, GetFindsTheFirstServiceInLoadOrderAndGetAllEveryOne) {
    run.registry({service("Plain", "late", 2), service("Scene", "scene", 1), service("Plain", "early", -4)});
    run.start();
    EXPECT_EQ(Storage::Get<PlainService>(), nullptr) << "before start-up";
    // The sequence is read when iterated, so one taken now sees the services registered later.
    auto plainLater = Storage::GetAll<PlainService>();
    run.engine().boot("Main");

    PlainService* first = Storage::Get<PlainService>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label, "early");
    // An interface finds whatever implements it.
    ASSERT_NE(Storage::Get<game::ILoadableByScene>(), nullptr);
    EXPECT_EQ(dynamic_cast<Service*>(Storage::Get<game::ILoadableByScene>())->label, "scene");
    EXPECT_EQ(Storage::Get<game::AppConfig>(), nullptr);

    Calls labels;
    for (PlainService* s : plainLater) labels.push_back(s->label);
    EXPECT_EQ(labels, (Calls{"early", "late"}));
    EXPECT_TRUE(Storage::GetAll<game::AppConfig>().empty());
    EXPECT_TRUE(Storage::GetAll<EarlyService>().empty());
}

// A failure inside a service ends its pass; since the first pass counts as done from its start,
// the services it skipped are never loaded.
TEST_F(StorageTest, AFailingLoadEndsThePassAndTheSkippedServicesStayUnloaded) {
    run.registry({service("Plain", "ok", 0), service("Plain", "bad", 1, true), service("Plain", "skipped", 2),
                  service("Scene", "scene", 3)});
    auto& engine = run.start();
    EXPECT_THROW(engine.boot("Main"), std::runtime_error);
    EXPECT_EQ(calls(), (Calls{"ok.Load@1", "bad.Load@1"}));
    engine.loadSceneNow("Extra");
    EXPECT_EQ(calls(), (Calls{"ok.Load@1", "bad.Load@1"}));
}

TEST_F(StorageTest, ABrokenRegistryStopsStartUpNamingTheAssetAndLoadsNothing) {
    const std::string early = service("Early", "early", 0);
    const std::string plain = service("Plain", "plain", 1);
    run.content.write("Idle", R"({"type": "AppData"})");
    struct Case {
        const char* name;
        std::string registry;  // empty: no registry asset at all
        std::string place;
        std::vector<std::string> mentions;
    } cases[] = {
        {"missing", "", "", {"SatchelStorage", "missing"}},
        {"not a registry", R"({"type": "StorageTestPlain"})", "/type", {"SatchelStorage", "StorageTestPlain"}},
        {"empty slot", R"({"type": "Storage", "fields": {"_assets": [{"asset": "S/early"}, null]}})",
         "/fields/_assets/1", {"SatchelStorage", "empty slot"}},
        {"not loadable",
         R"({"type": "Storage", "fields": {"_assets": [{"asset": "S/early"}, {"asset": "S/plain"}, {"asset": "Idle"}]}})",
         "/fields/_assets/2", {"\"Idle\"", "AppData", "not a loadable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls().clear();
        std::filesystem::remove(run.content.file("Resources/SatchelStorage.json"));
        if (!c.registry.empty()) run.content.write("Resources/SatchelStorage", c.registry);
        auto& engine = run.start();
        try {
            engine.boot("Main");
            ADD_FAILURE() << "start-up went through";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.file(), run.content.dir() + "/Resources/SatchelStorage.json");
            EXPECT_EQ(e.place(), c.place);
            for (const auto& m : c.mentions) EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << m;
        }
        EXPECT_EQ(Storage::Get<EarlyService>(), nullptr);
        // Not subscribed either: a scene load now reaches no service.
        engine.loadSceneNow("Main");
        EXPECT_FALSE(Storage::isLoaded());
        EXPECT_TRUE(calls().empty());
        run.stop();
    }
}

}  // namespace
