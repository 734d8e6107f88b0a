// The engine's shutdown: hooks that run while it goes away see a whole engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/EngineModule.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {
// At its destroyed hook, notes whether the active scene is one the engine still has, and then
// asks for that scene again, as a reload wired to a destroyed hook would.
class ReloadWhenDestroyed : public Component {
public:
    static Lines& seen() {
        static Lines s;
        return s;
    }

protected:
    void onDestroyed() override {
        Engine& e = Engine::current();
        Scene* active = e.activeScene();
        const auto loaded = e.loadedScenes();
        const bool valid = active && std::find(loaded.begin(), loaded.end(), active) != loaded.end();
        seen().push_back(object().name() + (valid ? " sees " + active->name() : " sees no valid scene"));
        if (valid) e.loadScene(active->name());
    }
};
}  // namespace

TEST(Shutdown, EveryHookSeesAValidEngineAndLoadsAskedForAreIgnored) {
    registerEngineTypes();
    ReloadWhenDestroyed::seen().clear();
    LogCapture log;
    {
        TempContent content;
        content.write("Scenes/One", R"({"objects": []})");
        Engine engine{EngineOptions{content.dir()}};
        engine.loadSceneNow("One");
        engine.createObject("Local")->addComponent<ReloadWhenDestroyed>();
        SceneObject* keeper = engine.createObject("Keeper");
        keeper->addComponent<ReloadWhenDestroyed>();
        engine.dontDestroyOnLoad(keeper);
        engine.step(0.02);
    }
    EXPECT_EQ(ReloadWhenDestroyed::seen(), (Lines{"Local sees One", "Keeper sees One"}));
    int ignored = 0;
    for (auto& l : log.lines()) ignored += l.message == "scene load of \"One\" asked for during shutdown; ignored";
    EXPECT_EQ(ignored, 2);
}
