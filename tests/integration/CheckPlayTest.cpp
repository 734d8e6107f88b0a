// game-tools check plays each level by the autoplayer: on a copy of the shipped content whose
// levels are replaced by one level of tests/check-levels, it passes the one that can be won and
// refuses, with the reason, the ones that cannot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace fs = std::filesystem;

namespace {

const std::string kTools = TEST_BIN_DIR "/game-tools";
const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
const std::string kLevels = std::string(TEST_CONTENT_DIR) + "/../check-levels";

// The shipped content with `level` (a file of tests/check-levels/Levels, or a JSON text written as
// Level.json) as its only level, and the fixture segments beside the shipped ones.
void contentWith(const TempContent& work, const std::string& level, bool isText = false) {
    fs::copy(kContent, work.dir(), fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(work.file("Resources/Levels"))) fs::remove(e.path());
    fs::copy(kLevels + "/Templates", work.file("Templates"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (isText) work.writeRaw("Resources/Levels/Level.json", level);
    else fs::copy_file(kLevels + "/Levels/" + level, work.file("Resources/Levels/" + level));
}

}  // namespace

TEST(CheckPlay, WinsWhatCanBeWonAndRefusesWhatCannotSayingWhy) {
    const struct Row {
        const char* level;
        int exitCode;
        std::vector<std::string> says;  // in standard error, or standard output for a win
        std::vector<std::string> never;
    } rows[] = {
        {"Winnable.json", 0, {"Winnable.json (level 1): won with 2 of 4 bullets", ", 0 problems"}, {"cannot be won"}},
        // A fixed wall in front of both enemies: the aim reaches neither; the bullets go into the wall.
        {"WalledOff.json",
         1,
         {"WalledOff.json (level 1): cannot be won by the autoplayer: 4 of 4 bullets spent, 2 of 2 enemies standing",
          "enemy 1 \"/Walled(Clone)/Enemy\" at (-1.3, 0.9, 14.0): no aim reaches enemy 1",
          "enemy 2 \"/Walled(Clone)/Enemy\" at (1.3, 0.9, 17.0): no aim reaches enemy 2"},
         {}},
        // Five enemies in plain sight, one shot each, and three bullets.
        {"ShortOfBullets.json",
         1,
         {"ShortOfBullets.json (level 1): cannot be won by the autoplayer: 3 of 3 bullets spent, 2 of 5 enemies standing",
          "; enemy 4 \"/Corridor(Clone)/Enemy\" at (1.3, 0.9, 29.0); enemy 5 \"/Crate(Clone)/Enemy\" at (0.0, 0.9, 38.4)"},
         {"no aim reaches"}},
    };
    for (const Row& r : rows) {
        TempContent work;
        contentWith(work, r.level);
        const auto run = runProgram(kTools, {"check", "--content", work.dir()});
        const std::string all = run.out + run.err;
        EXPECT_EQ(run.exitCode, r.exitCode) << r.level << ":\n" << all;
        for (const std::string& s : r.says) EXPECT_NE(all.find(s), std::string::npos) << r.level << ": " << s << "\n" << all;
        for (const std::string& s : r.never) EXPECT_EQ(all.find(s), std::string::npos) << r.level << ": " << s << "\n" << all;
    }
}

// The wall level keeps the autoplayer firing blind for half a minute of game time: a limit below
// that ends the level there, refused with the limit named, and --no-play skips the play.
TEST(CheckPlay, ALevelThatRunsLongEndsAtTheTimeLimitAndNoPlaySkipsIt) {
    TempContent work;
    contentWith(work, "WalledOff.json");
    const auto limited = runProgram(kTools, {"check", "--content", work.dir(), "--play-seconds", "3"});
    EXPECT_EQ(limited.exitCode, 1) << limited.err;
    EXPECT_NE(limited.err.find("WalledOff.json (level 1): not over after 3 s of play (the time limit, --play-seconds); "
                               "0 of 4 bullets spent"),
              std::string::npos)
        << limited.err;

    const auto skipped = runProgram(kTools, {"check", "--content", work.dir(), "--no-play"});
    EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
    EXPECT_NE(skipped.out.find("0 levels played, 0 problems"), std::string::npos) << skipped.out;
}

// 10,000 enemies (5,000 corridors of two): a frame far over what a phone affords, warned with the
// bodies in it. Played for a few frames only: the budget, not the win, is under test.
TEST(CheckPlay, ALevelOfTenThousandEnemiesIsOverTheFrameBudget) {
    std::ifstream in(kLevels + "/Levels/Winnable.json");
    nlohmann::json level = nlohmann::json::parse(in);
    level["fields"]["_MiddleLists"][0]["_MiddleObjects"] =
        nlohmann::json::array_t(5000, {{"template", "Templates/Segments/Corridor"}});
    TempContent work;
    contentWith(work, level.dump(), true);
    const auto run = runProgram(kTools, {"check", "--content", work.dir(), "--play-seconds", "0.1"});
    EXPECT_NE(run.err.find("warning: " + work.dir() + "/Resources/Levels/Level.json (level 1): its worst headless frame took "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("ms with 10000 physics bodies, over the budget of 4.0 ms a phone can afford"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("10000 of 10000 enemies standing"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; and 9992 more"), std::string::npos) << run.err;
}
