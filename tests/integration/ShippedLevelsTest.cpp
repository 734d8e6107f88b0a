// Each of the ten shipped levels is won by its own input timeline (tests/levels/LevelNN.json),
// played by the real binary on the shipped content from the stored level number; a timeline that
// misses every shot fails the level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/prefs/PrefStore.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempContent.h"

using Json = nlohmann::json;

namespace {

const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
const std::string kTimelines = std::string(TEST_CONTENT_DIR) + "/../levels";

std::string timelineFile(int level) {
    const std::string n = std::to_string(level);
    return kTimelines + "/Level" + (level < 10 ? "0" + n : n) + ".json";
}

int raised(const HeadlessGame& g, const std::string& event) {
    const Json& a = g.dump["assets"];
    return a.contains(event) ? a[event]["state"].value("raised", 0) : 0;
}

// The timeline's last entry, plus `extra` seconds for the last bullet to land and a bomb to go off.
// After the last shot: the last enemy's fall in slow motion, and the complete panel a second
// after it has landed.
constexpr double kToThePanel = 4.5;
double length(const std::string& file, double extra) {
    std::ifstream in(file);
    const Json t = Json::parse(in);
    return t.back()["t"].get<double>() + extra;
}

HeadlessGame play(const TempContent& work, int level, const std::string& timeline, double seconds) {
    {
        auto store = engine::PrefStore::open(work.file("prefs.sqlite"));
        store->setInt("User_Level", level);
    }
    return HeadlessGame::run(kContent, work.dir(),
                             {"--input", timeline, "--seconds", std::to_string(seconds), "--dt", "0.02"});
}

}  // namespace

class ShippedLevel : public ::testing::TestWithParam<int> {};

TEST_P(ShippedLevel, ItsTimelineWinsIt) {
    const int level = GetParam();
    TempContent work;
    const auto g = play(work, level, timelineFile(level), length(timelineFile(level), kToThePanel));
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(g.dump["assets"]["LevelManager"]["state"]["currentLevel"],
              "Resources/Levels/Level" + std::string(level < 10 ? "0" : "") + std::to_string(level));
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
    EXPECT_EQ(raised(g, "Events/Failed"), 0);
    EXPECT_EQ(g.dump["assets"]["Variables/Enemies"]["state"], 0);
    EXPECT_GE(g.dump["assets"]["Variables/Bullets"]["state"].get<int>(), 1) << "a win never spends the last bullet";
    EXPECT_EQ(g.dump["assets"]["Variables/Playing"]["state"], false);
    EXPECT_EQ(g.prefInt("User_Level"), level + 1) << "a win stores the next level before Next is tapped";
}

INSTANTIATE_TEST_SUITE_P(AllTen, ShippedLevel, ::testing::Range(1, 11),
                         [](const auto& param) { return "Level" + std::to_string(param.param); });

// Every shot at the start platform's floor, a few metres ahead: each bullet lands there, and the
// shot that spends the fourth and last bullet fails the first level with both enemies standing.
TEST(ShippedLevelMiss, ATimelineThatMissesFailsTheLevel) {
    TempContent work;
    Json timeline = Json::array({{{"t", 0.001}, {"raise", "Events/StartPlaying"}}});
    double t = 0.1;
    for (int shot = 0; shot < 4; ++shot) {
        // The first drag tilts the aim 12 degrees down, onto the floor; later presses keep it there.
        const int y = shot == 0 ? 780 : 900;
        timeline.push_back({{"t", t + 0.001}, {"raise", "Events/OnAim"}});
        timeline.push_back({{"t", t + 0.041}, {"pointer", "down"}, {"at", {540, 900}}});
        timeline.push_back({{"t", t + 0.081}, {"pointer", "move"}, {"at", {540, y}}});
        timeline.push_back({{"t", t + 0.161}, {"pointer", "up"}, {"at", {540, y}}});
        timeline.push_back({{"t", t + 0.201}, {"raise", "Events/ReleaseAim"}});
        t += 1.0;
    }
    work.writeRaw("miss.json", timeline.dump());
    const auto g = play(work, 1, work.file("miss.json"), t + 0.5);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(raised(g, "Events/Failed"), 1);
    EXPECT_EQ(raised(g, "Events/Completed"), 0);
    EXPECT_EQ(g.dump["assets"]["Variables/Enemies"]["state"], 2);
    EXPECT_EQ(g.dump["assets"]["Variables/Bullets"]["state"], 0);
    EXPECT_EQ(g.prefInt("User_Level"), 1);
}

// The road of one shot ends in the next level: after the win, a tap on the complete screen's Next
// button (centred, 800 px up the 1080 x 1920 screen) raises the level and reloads, and the reload
// builds level 2 from the stored level, with its own bullet supply and enemy count.
TEST(ShippedLevelWin, NextReloadsIntoTheNextLevel) {
    TempContent work;
    std::ifstream in(timelineFile(1));
    Json timeline = Json::parse(in);
    const double won = timeline.back()["t"].get<double>() + kToThePanel;
    timeline.push_back({{"t", won}, {"pointer", "down"}, {"at", {540, 800}}});
    timeline.push_back({{"t", won + 0.05}, {"pointer", "up"}, {"at", {540, 800}}});
    work.writeRaw("next.json", timeline.dump());
    const auto g = play(work, 1, work.file("next.json"), won + 1.0);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
    EXPECT_EQ(g.dump["sceneLoads"], 2);
    EXPECT_EQ(g.prefInt("User_Level"), 2);
    EXPECT_EQ(g.dump["assets"]["LevelManager"]["state"]["currentLevel"], "Resources/Levels/Level02");
    EXPECT_EQ(g.dump["assets"]["Variables/Bullets"]["state"], 3);
    EXPECT_EQ(g.dump["assets"]["Variables/Enemies"]["state"], 3);
    EXPECT_EQ(g.state("/Main Camera", "Camera")["following"], "/Overview Camera");
}
