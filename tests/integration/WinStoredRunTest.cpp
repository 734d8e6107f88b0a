// A win is progress at once: a player who wins and leaves on the complete panel, without tapping
// Next, starts the next run on the next level. Played by the real binary on the shipped content.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/prefs/PrefStore.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempContent.h"

using Json = nlohmann::json;

namespace {

const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
const std::string kLevelOneWins = std::string(TEST_CONTENT_DIR) + "/../levels/Level01.json";

// The text the UI shows at the end of `path`, or null when no such text is drawn.
Json shownText(const HeadlessGame& g, const std::string& pathEnd) {
    for (const Json& t : g.dump["subsystems"]["ui"]["texts"]) {
        const std::string path = t["path"];
        if (path.size() >= pathEnd.size() && path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
            return t;
    }
    return nullptr;
}

}  // namespace

TEST(WinStoredRun, LeavingOnTheCompletePanelKeepsTheWin) {
    TempContent work;
    engine::PrefStore::open(work.file("prefs.sqlite"))->setInt("User_Level", 1);
    // The timeline's last hit lands by 1.6 s, the panel comes a second after that enemy's slow fall;
    // the run ends with the panel up and Next untapped.
    const auto won = HeadlessGame::run(kContent, work.dir(), {"--input", kLevelOneWins, "--seconds", "5.6", "--dt", "0.02"});
    ASSERT_TRUE(won.ok()) << won.describe();
    EXPECT_EQ(won.dump["assets"]["Events/Completed"]["state"].value("raised", 0), 1);
    EXPECT_EQ(won.dump["sceneLoads"], 1) << "nothing moved on";
    const Json title = shownText(won, "/CompleteLevel(Clone)/Content/Panel/Title");
    ASSERT_TRUE(title.is_object());
    EXPECT_TRUE(title["activeInHierarchy"].get<bool>()) << "the run ends on the complete panel";
    EXPECT_EQ(won.dump["assets"]["LevelManager"]["state"]["currentLevel"], "Resources/Levels/Level01");
    EXPECT_EQ(shownText(won, "/StartLevel(Clone)/Content/Layout/TitlePlate/Title")["text"], "Level 1") << "the run still names the level won";
    EXPECT_EQ(won.prefInt("User_Level"), 2) << "the win is stored before Next";

    const auto next = HeadlessGame::run(kContent, work.dir(), {"--seconds", "0.5"});
    ASSERT_TRUE(next.ok()) << next.describe();
    EXPECT_EQ(next.dump["assets"]["LevelManager"]["state"]["currentLevel"], "Resources/Levels/Level02");
    EXPECT_EQ(shownText(next, "/StartLevel(Clone)/Content/Layout/TitlePlate/Title")["text"], "Level 2");
    EXPECT_EQ(next.prefInt("User_Level"), 2);
}

// The last enemy falls in slow motion and the panel comes a second after it lands; a player who
// leaves during the fall has won all the same.
TEST(WinStoredRun, LeavingDuringTheLastFallKeepsTheWin) {
    TempContent work;
    engine::PrefStore::open(work.file("prefs.sqlite"))->setInt("User_Level", 1);
    const auto falling = HeadlessGame::run(kContent, work.dir(), {"--input", kLevelOneWins, "--seconds", "2.2", "--dt", "0.02"});
    ASSERT_TRUE(falling.ok()) << falling.describe();
    EXPECT_EQ(falling.dump["assets"]["Events/Completed"]["state"].value("raised", 0), 0) << "the panel is still to come";
    EXPECT_EQ(falling.dump["assets"]["Variables/Enemies"]["state"], 0) << "every enemy is down";
    EXPECT_EQ(falling.prefInt("User_Level"), 2);
    EXPECT_GT(falling.prefInt("User_Coins"), 0) << "and so are the coins it earned";
}
