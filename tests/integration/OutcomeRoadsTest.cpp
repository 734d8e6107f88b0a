// The roads that decide a level's outcome, played on the shipped content by the real binary with
// pointer input only (tests/levels/roads/*.json): a tap on Play, then every shot a press on the aim
// button, a drag that turns the aim, a release. Each road once broke the outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/prefs/PrefStore.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempContent.h"

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
const std::string kRoads = std::string(TEST_CONTENT_DIR) + "/../levels/roads";

class OutcomeRoad : public ::testing::Test {
protected:
    TempContent work;
    std::string content = kContent;

    // A copy of the shipped content with one JSON file changed by `edit`.
    void change(const std::string& file, const std::function<void(Json&)>& edit) {
        if (content == kContent) {
            content = work.file("content");
            fs::copy(kContent, content, fs::copy_options::recursive);
        }
        const std::string path = content + "/" + file;
        Json j = Json::parse(std::ifstream(path));
        edit(j);
        std::ofstream(path) << j.dump(2);
    }
    HeadlessGame play(int level, const std::string& road, double seconds) const {
        {
            auto store = engine::PrefStore::open(work.file("prefs.sqlite"));
            store->setInt("User_Level", level);
        }
        return HeadlessGame::run(content, work.dir(),
                                 {"--input", kRoads + "/" + road + ".json", "--seconds", std::to_string(seconds), "--dt", "0.02"});
    }
    static int raised(const HeadlessGame& g, const std::string& event) {
        const Json& a = g.dump["assets"];
        return a.contains(event) ? a[event]["state"].value("raised", 0) : 0;
    }
    static Json var(const HeadlessGame& g, const std::string& name) { return g.dump["assets"]["Variables/" + name]["state"]; }
    static bool visible(const HeadlessGame& g, const std::string& screen) {
        for (auto& s : g.dump["assets"]["Screens/CanvasManager"]["state"]["screens"])
            if (s["name"] == screen) return s["visible"];
        return false;
    }
};

}  // namespace

// Level 2: the bomb goes off and a second bullet lands on an enemy the blast has already taken.
TEST_F(OutcomeRoad, ABulletOnAnEnemyTheBlastTookCountsItOnce) {
    const auto g = play(2, "BulletDuringTheBlast", 6);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(raised(g, "Events/EnemyDown"), 3);
    EXPECT_EQ(var(g, "Enemies"), 0);
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
}

// Level 2: two shots at the floor, the last bullet at the bomb, whose blast clears the level.
TEST_F(OutcomeRoad, ALastShotWhoseBlastClearsTheLevelWinsIt) {
    const auto g = play(2, "LastShotSetsOffTheBomb", 7);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(var(g, "Bullets"), 0);
    EXPECT_EQ(raised(g, "Events/Failed"), 0);
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
    EXPECT_TRUE(visible(g, "CompleteLevel"));
    EXPECT_FALSE(visible(g, "FailedLevel"));
}

// A level of the trapdoor alone: four misses, then the last bullet drops the trapdoor and its
// enemy falls into the pit, a second and more after the shot. The failure waits for the fall.
TEST_F(OutcomeRoad, ALastShotThatDropsTheEnemyIntoThePitWinsIt) {
    change("Resources/Levels/Level06.json", [](Json& j) {
        j["fields"]["_MiddleLists"] = Json::parse(R"([{"UseRandomMiddle": false, "_MiddleObjects": [{"template": "Templates/Segments/Drop"}]}])");
    });
    const auto g = play(6, "LastShotDropsTheTrapdoor", 7);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(var(g, "Bullets"), 0);
    EXPECT_EQ(raised(g, "Events/Failed"), 0);
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
}

// Level 7: holding the aim for 2 s drives the mover forward; the walls of the level stop it.
TEST_F(OutcomeRoad, TheMoverIsStoppedByTheLevelsWalls) {
    const auto g = play(7, "MoverHeldTwoSeconds", 16);
    ASSERT_TRUE(g.ok()) << g.describe();
    const Json mover = g.object("/Mover(Clone)/Enemy");
    ASSERT_TRUE(mover.is_object()) << "still in the level";
    EXPECT_GT(mover["position"][1].get<float>(), 0.5f) << "standing, not falling";
    EXPECT_LT(mover["position"][2].get<float>(), 60.0f);
    EXPECT_EQ(var(g, "Enemies"), 4);
}

// A level of the mover alone, with no end wall: it runs off the end, falls out of the level, is
// removed by the floor of last resort and counts as down, which completes the level.
TEST_F(OutcomeRoad, AnEnemyThatFallsOutOfTheLevelCountsAsDown) {
    change("Resources/Levels/Level07.json", [](Json& j) {
        j["fields"]["_MiddleLists"] = Json::parse(R"([{"UseRandomMiddle": false, "_MiddleObjects": [{"template": "Templates/Segments/Mover"}]}])");
        j["fields"].erase("_EndObject");
    });
    const auto g = play(7, "MoverRunsOffTheEnd", 5);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_FALSE(g.object("/Mover(Clone)/Enemy").is_object()) << "removed";
    EXPECT_EQ(g.logWith("fell out of the level").size(), 1u);
    EXPECT_EQ(var(g, "Enemies"), 0);
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
}

// Level 1 won, then two taps on Next inside one frame: one level up, one reload.
TEST_F(OutcomeRoad, TwoTapsOnNextInOneFrameGoUpOneLevel) {
    const auto g = play(1, "TwoTapsOnNext", 6.5);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(g.prefInt("User_Level"), 2);
    EXPECT_EQ(g.dump["sceneLoads"], 2);
    EXPECT_EQ(g.dump["assets"]["LevelManager"]["state"]["currentLevel"], "Resources/Levels/Level02");
}

// The bomb level with its far enemy moved to 3.2 m from the bomb, inside the blast's 3 m reach
// by its collider: the blast that removes it counts it.
TEST_F(OutcomeRoad, AnEnemyAtTheEdgeOfTheBlastIsCounted) {
    change("Templates/Segments/Bomb.json", [](Json& j) {
        for (Json& child : j["children"])
            if (child["id"] == "enemyC") child["transform"]["position"] = Json::array({0, 0.9, 8.2});
    });
    const auto g = play(2, "BlastAtTheEdge", 6);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(raised(g, "Events/EnemyDown"), 3);
    EXPECT_EQ(var(g, "Enemies"), 0);
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
}

// A level whose segments hold no enemy is complete as soon as play starts.
TEST_F(OutcomeRoad, ALevelWithoutEnemiesCompletesWhenPlayStarts) {
    change("Resources/Levels/Level01.json", [](Json& j) { j["fields"]["_MiddleLists"] = Json::array(); });
    const auto g = play(1, "PlayAnEmptyLevel", 2);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(var(g, "Enemies"), 0);
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
    EXPECT_EQ(raised(g, "Events/Failed"), 0);
    EXPECT_TRUE(visible(g, "CompleteLevel"));
}

// Level 1: two hits win it while the third press of the aim button is still held.
TEST_F(OutcomeRoad, AnAimHeldThroughTheWinIsReleased) {
    const auto g = play(1, "AimHeldThroughTheWin", 6);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(raised(g, "Events/Completed"), 1);
    EXPECT_EQ(var(g, "Aiming"), false);
    EXPECT_EQ(raised(g, "Events/OnAim"), 3);
    EXPECT_EQ(raised(g, "Events/ReleaseAim"), 3);
    EXPECT_EQ(g.state("/Main Camera", "Camera")["following"], "/Overview Camera");
}

// Level 1: a shot at the floor, then one at the sky: the second flies up along the aim.
TEST_F(OutcomeRoad, ASkyShotFliesAlongItsAim) {
    const auto g = play(1, "SkyShot", 1.7);
    ASSERT_TRUE(g.ok()) << g.describe();
    const Json d = var(g, "BulletDestination");
    EXPECT_GT(d[1].get<float>(), 40.0f) << "far up the ray, not the floor the first shot hit";
    EXPECT_GT(d[2].get<float>(), 100.0f);
}

// Level 1: four misses fail it; the playing panel (enemies left, the aim button) goes with the
// failure as it goes with a win, and a press where the aim button was does nothing.
TEST_F(OutcomeRoad, TheAimButtonIsGoneUnderOutOfBullets) {
    const auto g = play(1, "AimUnderOutOfBullets", 4.5);
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(raised(g, "Events/Failed"), 1);
    EXPECT_FALSE(visible(g, "PlayingLevel"));
    EXPECT_EQ(raised(g, "Events/OnAim"), 4) << "the fifth press found no button";
    EXPECT_EQ(var(g, "Aiming"), false);
}

// After a stall of 10 s a frame runs a quarter second of physics (12 steps of 0.02 s), not 500.
TEST_F(OutcomeRoad, AStallRunsAQuarterSecondOfPhysicsPerFrame) {
    const auto g = HeadlessGame::run(content, work.dir(), {"--dt", "10", "--frames", "3"});
    ASSERT_TRUE(g.ok()) << g.describe();
    EXPECT_EQ(g.dump["subsystems"]["physics3d"]["steps"], 36);
    EXPECT_DOUBLE_EQ(g.dump["time"].get<double>(), 30.0) << "game time keeps the whole frames";
}
