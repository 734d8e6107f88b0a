// The level builds and the camera look, played by the real binary on tests/levels/content with
// scripted input, and judged by the dump.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempContent.h"

using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../levels/content";

Json placed(std::initializer_list<std::pair<const char*, float>> slots) {
    Json out = Json::array();
    for (auto [name, z] : slots) out.push_back({{"segment", name ? Json(name) : Json(nullptr)}, {"z", z}});
    return out;
}

class LevelRun : public ::testing::Test {
protected:
    TempContent work;
    // Writes `entries` as the run's input timeline and returns the flags that play it.
    std::vector<std::string> timeline(const std::string& entries, std::vector<std::string> more = {}) const {
        work.writeRaw("input.json", entries);
        more.insert(more.end(), {"--input", work.file("input.json")});
        return more;
    }
    HeadlessGame run(std::vector<std::string> flags, const std::string& content = kContent) const {
        return HeadlessGame::run(content, work.dir(), std::move(flags));
    }
    Json level(const HeadlessGame& g, const std::string& name) const {
        return g.dump["assets"]["Resources/Levels/" + name]["state"];
    }
};

}  // namespace

TEST_F(LevelRun, EachSceneLoadBuildsTheStoredLevelAndTheLevelsRepeat) {
    const auto g = run(timeline(R"([{"t": 0.1, "raise": "Events/Next"}, {"t": 0.2, "raise": "Events/Next"},
                                     {"t": 0.3, "raise": "Events/Next"}])",
                                {"--frames", "25", "--dt", "0.02"}));
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(g.dump["sceneLoads"], 4);
    EXPECT_EQ(g.prefInt("User_Level"), 4);
    // Every load built its level, in slot order; the fourth is the first level again.
    EXPECT_THAT(g.logWith("built"),
                ElementsAre(HasSubstr("/Start(Clone) built: frame 0"), HasSubstr("/Corridor(Clone) built: frame 0"),
                            HasSubstr("/Hall(Clone) built: frame 0"), HasSubstr("/End(Clone) built: frame 0"),
                            HasSubstr("/Start(Clone) built: frame 5"), HasSubstr("/Hall(Clone) built: frame 5"),
                            HasSubstr("/Hall(Clone) built: frame 5"), HasSubstr("/Corridor(Clone) built: frame 10"),
                            HasSubstr("/End(Clone) built: frame 10"), HasSubstr("/Start(Clone) built: frame 15"),
                            HasSubstr("/Corridor(Clone) built: frame 15"), HasSubstr("/Hall(Clone) built: frame 15"),
                            HasSubstr("/End(Clone) built: frame 15")));
    // The worked example's depths, in the last build and in the scene it left.
    EXPECT_EQ(level(g, "Level01")["placed"], placed({{"Start", 10}, {"Corridor", 25}, {"Hall", 55}, {"End", 95}}));
    EXPECT_EQ(level(g, "Level01")["startZ"], 113);
    EXPECT_EQ(g.object("/Start(Clone)")["position"], Json::array({0, 0, 10}));
    EXPECT_EQ(g.object("/Corridor(Clone)")["position"], Json::array({0, 0, 25}));
    EXPECT_EQ(g.object("/Hall(Clone)")["position"], Json::array({2, 0.5, 55}));
    EXPECT_EQ(g.object("/End(Clone)")["position"], Json::array({0, 0, 95}));
    // Level 2: a random start with no candidates falls back, two random picks, no end template.
    EXPECT_EQ(level(g, "Level02")["placed"], placed({{"Start", 10}, {"Hall", 25}, {"Hall", 65}, {nullptr, 105}}));
    // Level 3: no start, empty lists skipped, one corridor, the end.
    EXPECT_EQ(level(g, "Level03")["placed"], placed({{nullptr, 10}, {"Corridor", 20}, {"End", 50}}));
    EXPECT_EQ(g.dump["assets"]["LevelManager"]["state"]["currentLevel"], "Resources/Levels/Level01");
}

TEST_F(LevelRun, AStoredLevelBelowOneBuildsTheFirstLevelWithAWarning) {
    {
        auto store = engine::PrefStore::open(work.file("prefs.sqlite"));
        store->setInt("User_Level", 0);
    }
    const auto g = run({"--frames", "2"});
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(g.dump["assets"]["LevelManager"]["state"]["currentLevel"], "Resources/Levels/Level01");
    EXPECT_THAT(g.logWith("not a level number"), ElementsAre(HasSubstr("the stored level 0 is not a level number (1 to 1000000); playing level 1")));
}

TEST_F(LevelRun, AnEmptyLevelsFolderStopsStartUpNamingTheFolder) {
    TempContent copy;
    std::filesystem::copy(kContent, copy.dir(), std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(copy.file("Resources/Levels"));
    std::filesystem::create_directories(copy.file("Resources/Levels"));
    const auto g = run({"--frames", "2"}, copy.dir());
    EXPECT_TRUE(g.process.exited);
    EXPECT_EQ(g.process.exitCode, 1);
    EXPECT_THAT(g.process.err, HasSubstr("Resources/Levels: no level asset (type LevelCreator) in the resource folder \"Levels\""));
}

// A drag of 100 px right and 50 px up over the aim camera: Mouse X 10 and Mouse Y 5 in one
// frame; at a degree per unit (a sensitivity of 60), the yaw gains 10 and the pitch loses 5
// (from 5), each within its limits; the next drag is clamped at the yaw's 30.
TEST_F(LevelRun, AScriptedDragTurnsTheAimCameraOnlyWhilePlayingWithPriorityOneAndThePointerHeld) {
    const std::string drag = R"(
        {"t": 0.15, "pointer": "down", "at": [500, 800]},
        {"t": 0.25, "pointer": "move", "at": [600, 850]},
        {"t": 0.35, "pointer": "move", "at": [1000, 850]},
        {"t": 0.45, "pointer": "up", "at": [1000, 850]})";
    struct Case {
        const char* name;
        const char* before;
        float yaw, pitch;
        const char* following;
    } cases[] = {
        {"playing, aiming", R"({"t": 0.05, "raise": "Events/Play"}, {"t": 0.05, "raise": "Events/OnAim"},)", 30, 0,
         "/Aim"},
        {"not playing", R"({"t": 0.05, "raise": "Events/OnAim"},)", 0, 5, "/Aim"},
        {"priority 0", R"({"t": 0.05, "raise": "Events/Play"},)", 0, 5, "/Overview"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = run(timeline(std::string("[") + c.before + drag + "]", {"--frames", "8", "--dt", "0.1"}));
        ASSERT_TRUE(g.ok()) << g.describe();
        const Json look = g.state("/Aim", "Visualization");
        EXPECT_FLOAT_EQ(look["xRotate"].get<float>(), c.yaw);
        EXPECT_FLOAT_EQ(look["yRotate"].get<float>(), c.pitch);
        EXPECT_EQ(g.state("/Main Camera", "Camera")["following"], c.following);
    }
}

// Two Life components driven by events: one of 3 lives, one of 5 capped at 3. Each callback list
// marks the log, so the order of the calls shows.
TEST_F(LevelRun, LivesFollowTheirCasesThroughTheirCallbackLists) {
    const auto g = run(timeline(R"([{"t": 0.05, "raise": "Events/Hurt"}, {"t": 0.1, "raise": "Events/Heal"},
                                     {"t": 0.15, "raise": "Events/NoOp"}, {"t": 0.2, "raise": "Events/HurtBadly"},
                                     {"t": 0.25, "raise": "Events/Heal"}, {"t": 0.3, "raise": "Events/Hurt"}])",
                                {"--frames", "20", "--dt", "0.02"}));
    ASSERT_TRUE(g.ok()) << g.describe();
    std::vector<std::string> marks;
    for (const auto& line : g.logWith("probe /"))
        if (line.find("/Lives ") != std::string::npos || line.find("/Capped ") != std::string::npos) marks.push_back(line);
    EXPECT_THAT(marks, ElementsAre(HasSubstr("/Lives lost"),                                  // 3 -> 2
                                   HasSubstr("/Lives add"), HasSubstr("/Capped add"),         // 3; the cap keeps 3
                                   HasSubstr("/Lives lost"), HasSubstr("/Lives without"),     // 0, in that order
                                   HasSubstr("/Capped add")));                                // no life comes back at 0
    EXPECT_EQ(g.state("/Lives", "Life")["lifes"], 0);
    EXPECT_EQ(g.state("/Capped", "Life")["lifes"], 3);
}
