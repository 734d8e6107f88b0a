// Every level of the shipped content (each file of content/Resources/Levels, found when the test
// starts) is won, played by the real binary from the stored level number that builds it: by its own
// input timeline when tests/levels has one of its name, else by the autoplayer. A timeline that
// misses every shot fails the level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

// A level of the content and the stored level number that builds it.
struct ShippedLevelFile {
    std::string name;  // the file's base name, "Level03"
    int slot = 0;
};
void PrintTo(const ShippedLevelFile& l, std::ostream* os) { *os << l.name; }

// The content's levels in the order the level manager takes them: by LevelNumber, files of one
// number in name order. Slot N is the Nth of them.
std::vector<ShippedLevelFile> levelsOfTheContent() {
    std::vector<std::pair<int, std::string>> found;
    for (const auto& e : std::filesystem::directory_iterator(kContent + "/Resources/Levels")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        const Json j = Json::parse(in, nullptr, false);
        if (j.is_discarded() || j.value("type", "") != "LevelCreator") continue;
        found.emplace_back(j["fields"].value("LevelNumber", 0), e.path().stem().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<ShippedLevelFile> out;
    for (std::size_t i = 0; i < found.size(); ++i) out.push_back({found[i].second, static_cast<int>(i + 1)});
    return out;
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

HeadlessGame play(const TempContent& work, int level, const std::vector<std::string>& flags) {
    {
        auto store = engine::PrefStore::open(work.file("prefs.sqlite"));
        store->setInt("User_Level", level);
    }
    return HeadlessGame::run(kContent, work.dir(), flags);
}

HeadlessGame play(const TempContent& work, int level, const std::string& timeline, double seconds) {
    return play(work, level, {"--input", timeline, "--seconds", std::to_string(seconds), "--dt", "0.02"});
}

}  // namespace

class ShippedLevel : public ::testing::TestWithParam<ShippedLevelFile> {};

TEST_P(ShippedLevel, IsWon) {
    const ShippedLevelFile& level = GetParam();
    TempContent work;
    const std::string timeline = kTimelines + "/" + level.name + ".json";
    const bool byTimeline = std::filesystem::exists(timeline);
    const auto g = byTimeline ? play(work, level.slot, timeline, length(timeline, kToThePanel))
                              : play(work, level.slot, {"--autoplay", "--seconds", "90", "--dt", "0.02"});
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(g.dump["assets"]["LevelManager"]["state"]["currentLevel"], "Resources/Levels/" + level.name);
    EXPECT_GE(g.prefInt("User_Level"), level.slot + 1) << "a win stores the next level before Next is tapped";
    if (!byTimeline) {
        // The first level it ends is this one, and it ends it won (then plays on into the next).
        const auto ended = g.logWith("autoplay: level ");
        ASSERT_FALSE(ended.empty()) << "the autoplayer did not end " << level.name << " in 90 s";
        EXPECT_NE(ended.front().find("autoplay: level " + std::to_string(level.slot) + " won"), std::string::npos)
            << ended.front();
        return;
    }
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
    EXPECT_EQ(raised(g, "Events/Failed"), 0);
    EXPECT_EQ(g.dump["assets"]["Variables/Enemies"]["state"], 0);
    EXPECT_GE(g.dump["assets"]["Variables/Bullets"]["state"].get<int>(), 1) << "a win never spends the last bullet";
    EXPECT_EQ(g.dump["assets"]["Variables/Playing"]["state"], false);
    EXPECT_EQ(g.prefInt("User_Level"), level.slot + 1);
}

INSTANTIATE_TEST_SUITE_P(OfTheContent, ShippedLevel, ::testing::ValuesIn(levelsOfTheContent()),
                         [](const auto& param) { return param.param.name; });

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
