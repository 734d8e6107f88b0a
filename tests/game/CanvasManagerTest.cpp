/*
 * Checks which panels are switched on after screens are shown or hidden, and after a scene loads.
 * A test describes its panels with panel(), then calls boot(), which writes the manager's own
 * file, registers it with the collected panels and starts the game; panels added after boot()
 * would not be in the registry. Screens are then switched through the manager, and the results are
 * read from the panel instances under its root or from the on/off record kept by PanelWatch.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"
#include "game/loader/Storage.h"
#include "game/ui/CanvasManager.h"
#include "tests/support/GameRun.h"

using game::CanvasItem;
using game::CanvasManager;

namespace {

// Counts the enables and disables its panel sees.
struct PanelWatch : engine::Component {
    // A function-local static outlives the single test, which is why SetUp() clears it.
    static std::map<std::string, std::vector<std::string>>& seen() {
        static std::map<std::string, std::vector<std::string>> s;
        return s;
    }
    // Instances carry a "(Clone)" suffix, so "Start(Clone)" is recorded under "Start". Without the
    // suffix find() gives npos and substr() keeps the whole name.
    void onEnabled() override { seen()[object().name().substr(0, object().name().find("(Clone)"))].push_back("on"); }
    void onDisabled() override { seen()[object().name().substr(0, object().name().find("(Clone)"))].push_back("off"); }
};

// Panels named after what they belong to; the manager's screens and initial set per test.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        engine::reflect<PanelWatch>("CanvasManagerTest.PanelWatch").base<engine::Component>();
        PanelWatch::seen().clear();
    }
    // Writes two files per panel: the template that gets instantiated, and the CanvasPanel asset
    // that points to it and lists its screens. activeCanvas is pasted in as JSON, so it must be a
    // complete array such as ["StartLevel"].
    void panel(const std::string& name, const std::string& activeCanvas) {
        run.content.write("Panels/" + name, R"({"name": ")" + name +
                                                R"(", "components": [{"type": "CanvasManagerTest.PanelWatch"}]})");
        run.content.write("Screens/" + name,
                          R"({"type": "CanvasPanel", "fields": {"Canvas": {"template": "Panels/)" + name +
                              R"("}, "ActiveCanvas": )" + activeCanvas + "}}");
        panels.push_back("Screens/" + name);
    }
    // Both canvas and initial are JSON text too: a list of name and layer entries, and an array of
    // screen names.
    CanvasManager& boot(const std::string& canvas, const std::string& initial, bool hide = true) {
        run.content.write("Screens/Manager", R"({"type": "CanvasManager", "fields": {"_hideInHierarchy": )" +
                                                 std::string(hide ? "true" : "false") + R"(, "canvas": )" + canvas +
                                                 R"(, "initialCanvas": )" + initial + "}}");
        std::vector<std::string> reg{"Screens/Manager"};
        reg.insert(reg.end(), panels.begin(), panels.end());
        run.registry(reg);
        run.boot();
        return *game::Storage::Get<CanvasManager>();
    }
    // Whether the panel instance of `name` is switched on.
    bool on(const std::string& name) {
        engine::SceneObject* o = game::Storage::Get<CanvasManager>()->root()->findChild(name + "(Clone)");
        EXPECT_NE(o, nullptr) << name;
        // A missing instance has already failed the expectation above; the test of o keeps
        // activeSelf() from being called on null and reports the panel as off.
        return o && o->activeSelf();
    }
    // StartLevel and PlayingLevel share layer 0, CompleteLevel and FailedLevel share layer 1. The
    // order of the entries matters as well: PlayingLevel comes after StartLevel and so wins when
    // both are initial screens.
    static constexpr const char* kFour =
        R"([{"name": "StartLevel", "layer": 0}, {"name": "CompleteLevel", "layer": 1},
            {"name": "FailedLevel", "layer": 1}, {"name": "PlayingLevel", "layer": 0}])";

    GameRun run;
    std::vector<std::string> panels;
};

TEST_F(Screens, ShowingHidesTheOtherScreensOfItsLayerOnly) {
    panel("Start", R"(["StartLevel"])");
    panel("Complete", R"(["CompleteLevel"])");
    panel("Failed", R"(["FailedLevel"])");
    panel("Playing", R"(["PlayingLevel"])");
    CanvasManager& m = boot(kFour, R"(["StartLevel"])");
    EXPECT_TRUE(on("Start"));
    EXPECT_FALSE(on("Playing"));
    EXPECT_FALSE(on("Complete"));

    m.ActivePlayingLevel();
    m.ActiveCompleteLevel();
    EXPECT_FALSE(on("Start"));
    EXPECT_TRUE(on("Playing"));
    EXPECT_TRUE(on("Complete"));

    m.ActiveFailedLevel();
    EXPECT_FALSE(on("Complete"));
    EXPECT_TRUE(on("Failed"));
    EXPECT_TRUE(on("Playing")) << "another layer keeps its state";

    m.DeactiveFailedLevel();
    // Hiding a screen that is already hidden must be harmless, so the call is repeated.
    m.DeactiveFailedLevel();
    EXPECT_FALSE(on("Failed"));
    EXPECT_FALSE(on("Complete")) << "hiding shows nothing in its place";
    EXPECT_TRUE(on("Playing"));
}

TEST_F(Screens, ShowingAVisibleScreenSwitchesItsPanelsOffAndOn) {
    panel("Start", R"(["StartLevel"])");
    CanvasManager& m = boot(kFour, R"(["StartLevel"])");
    // Drops what the panel recorded while the game started, leaving just the switches caused by
    // the next call.
    PanelWatch::seen().clear();
    // The pass that hides the layer includes the target's own panels, so a visible panel goes off
    // before it comes on again and its enable hook runs once more.
    m.ActiveStartLevel();
    EXPECT_EQ(PanelWatch::seen()["Start"], (std::vector<std::string>{"off", "on"}));
}

TEST_F(Screens, APanelOfTwoScreensShowsWithEitherAndHidesWithEither) {
    panel("Shared", R"(["CompleteLevel", "FailedLevel"])");
    CanvasManager& m = boot(kFour, R"(["StartLevel"])");
    EXPECT_FALSE(on("Shared"));
    m.ActiveFailedLevel();
    EXPECT_TRUE(on("Shared")) << "hidden by the pass over its layer, shown as the target's";
    // FailedLevel was the screen shown last, yet hiding CompleteLevel turns the shared panel off:
    // a hide does not ask whether another screen of the panel is showing.
    m.DeactiveCompleteLevel();
    EXPECT_FALSE(on("Shared"));
    m.ActiveCompleteLevel();
    EXPECT_TRUE(on("Shared"));
}

TEST_F(Screens, AfterASceneLoadTheLastInitialScreenOfALayerWins) {
    panel("Start", R"(["StartLevel"])");
    panel("Playing", R"(["PlayingLevel"])");
    panel("StartAndFailed", R"(["StartLevel", "FailedLevel"])");
    panel("CompleteAndStart", R"(["CompleteLevel", "StartLevel"])");
    // The initial array names PlayingLevel first, but the entries are handled in the order of
    // kFour. StartLevel is handled first and its panels come on; the later FailedLevel entry, not
    // an initial screen, takes StartAndFailed off again; PlayingLevel comes last and clears the
    // rest of layer 0.
    boot(kFour, R"(["PlayingLevel", "StartLevel"])");
    EXPECT_FALSE(on("Start")) << "PlayingLevel stands later on layer 0";
    EXPECT_TRUE(on("Playing"));
    EXPECT_FALSE(on("StartAndFailed")) << "hidden again by the later FailedLevel entry";
    EXPECT_FALSE(on("CompleteAndStart")) << "StartLevel is hidden by PlayingLevel on its layer";
}

TEST_F(Screens, AReloadKeepsTheInstancesAndShowsTheInitialSetAgain) {
    panel("Start", R"(["StartLevel"])");
    panel("Playing", R"(["PlayingLevel"])");
    CanvasManager& m = boot(kFour, R"(["StartLevel"])");
    // Kept to compare addresses after the reload: the same pointer and a child count of 2 show
    // that the panels were neither rebuilt nor duplicated.
    engine::SceneObject* start = m.root()->findChild("Start(Clone)");
    m.ActivePlayingLevel();
    run.engine().loadScene("Main");
    // loadScene() only asks for the load, which is carried out during this step.
    run.engine().step(1.0 / 60);
    EXPECT_EQ(m.root()->findChild("Start(Clone)"), start);
    EXPECT_EQ(m.root()->childCount(), 2u);
    EXPECT_TRUE(on("Start"));
    EXPECT_FALSE(on("Playing"));
    EXPECT_EQ(m.root()->scene(), run.engine().survivingScene());
    EXPECT_EQ(m.root()->name(), "CanvasManager --------------------");
    EXPECT_EQ(m.root()->hideFlags(), engine::HideFlags::HideInHierarchy);
}

TEST_F(Screens, TheRootIsListedWhenNotHidden) {
    CanvasManager& m = boot(kFour, "[]", false);
    EXPECT_EQ(m.root()->hideFlags(), engine::HideFlags::None);
}

TEST_F(Screens, APanelWithoutScreensIsNeverSwitched) {
    panel("Loose", "[]");
    CanvasManager& m = boot(kFour, R"(["StartLevel"])");
    m.ActiveStartLevel();
    m.DeactiveStartLevel();
    // With an empty screen list no show or hide reaches the panel, so it stays as it was
    // instantiated, switched on.
    EXPECT_TRUE(on("Loose"));
}

// A screen renamed in the list only is a start-up error naming the file and the entry: showing
// some other screen in its place would hide the fault until a player met it.
TEST_F(Screens, AnUnknownNameIsALoadErrorNamingTheEntryAndAMissingEntryIsAnError) {
    panel("Start", R"(["StartLevel"])");
    try {
        (void)boot(R"([{"name": "StartLevel", "layer": 0}, {"name": "Typo", "layer": 5}])", "[]");
        FAIL() << "an unknown screen name was accepted";
    } catch (const engine::Error& e) {
        // The index in the path counts from 0, so canvas/1 is the second entry, the one named
        // "Typo".
        EXPECT_NE(std::string(e.what()).find("Screens/Manager.json: /fields/canvas/1/name: no screen \"Typo\" in the game"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(Screens, AMissingEntryIsAnErrorAndChangesNothing) {
    panel("Start", R"(["StartLevel"])");
    // Both names exist in the game but FailedLevel has no entry, so this list loads and the error
    // comes later, when that screen is asked for. Layer 5 shows that layer numbers need not be
    // consecutive.
    CanvasManager& m = boot(R"([{"name": "StartLevel", "layer": 5}, {"name": "CompleteLevel", "layer": 1}])", "[]");
    m.ActiveStartLevel();
    EXPECT_TRUE(on("Start"));
    try {
        m.ActiveFailedLevel();
        FAIL() << "no entry for FailedLevel";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no screen entry for CanvasItem FailedLevel"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(on("Start")) << "nothing changed before the error";
}

}  // namespace
