// Coins, the boost offer and the 2D reward in the shipped game, played through the pointer by the
// real binary and read back from the run's dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "tests/support/ShippedRun.h"
#include "tests/support/TempContent.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
const std::string kWon = std::string(TEST_CONTENT_DIR) + "/../golden/won.json";  // level 1, won by the pointer
// The tests give paths below the run's root. text() and rect() prepend root() before comparing
// with the dump, so these constants must not carry it themselves.
const std::string kOffer = "StartLevel(Clone)/Content/Layout/Boost/BoostOffer(Clone)";
const std::string kReward = "CompleteLevel(Clone)/Content/Reward/Reward(Clone)";

// Screen pixels (origin lower left) at 1080x1920, the start panel come to rest.
constexpr int kPlay[2] = {540, 570};
constexpr int kBoost[2] = {540, 795};
constexpr int kNext[2] = {540, 800};

// Lookups over the dump of a finished run, so each value is the one at the run's last moment. A
// missing text or rectangle records a failure and returns a neutral value, so the test's remaining
// checks still run.
struct GameRunResult : DumpedRun {
    std::string text(const std::string& path) const {
        for (auto& t : dump["subsystems"]["ui"]["texts"])
            if (t["path"] == root() + path) return t["text"];
        ADD_FAILURE() << "no text " << path;
        return "";
    }
    Json rect(const std::string& path) const {
        for (auto& r : dump["subsystems"]["ui"]["rects"])
            if (r["path"] == root() + path) return r["screenRect"];
        ADD_FAILURE() << "no rectangle " << path;
        // Four zeros rather than null, so that a caller's [0] still reads a number after the
        // failure.
        return Json::array({0, 0, 0, 0});
    }
    // Gives -1 for a key that is absent or holds no integer, without failing: tests use it to tell
    // "never written" from a stored 0.
    int pref(const std::string& key) const {
        for (auto& e : dump["prefs"])
            if (e["key"] == key && e.contains("int")) return e["int"];
        return -1;
    }
    int bullets() const { return dump["assets"]["Variables/Bullets"]["state"]; }
    // Whether a source of the sound pool was given `clip`: the pool keeps a clip after it plays.
    bool played(const std::string& clip) const {
        for (auto& s : dump["subsystems"]["audio"]["sources"])
            if (s["clip"] == clip) return true;
        return false;
    }
};

// The runs within one test share one prefs.sqlite, so a later run starts with the coins and levels
// the earlier one left, unless forget() comes between them.
class Economy : public ::testing::Test {
protected:
    GameRunResult run(const std::string& timelineFile, double seconds) {
        // The braces initialize the DumpedRun base from the returned value. This works only while
        // GameRunResult stays an aggregate, so giving it a constructor breaks it.
        return {runDumped(kContent, tmp.file("prefs.sqlite"), tmp.file("dump.json"), seconds, timelineFile)};
    }
    // Turns each tap into a press and a release 0.04 s later at the same point: {0.5, kPlay}
    // becomes down at 0.50 and up at 0.54, both at [540, 570]. No taps gives an empty timeline.
    GameRunResult play(const std::vector<std::pair<double, const int*>>& taps, double seconds) {
        std::string entries;
        for (auto [t, at] : taps) {
            const std::string xy = "[" + std::to_string(at[0]) + ", " + std::to_string(at[1]) + "]";
            entries += std::string(entries.empty() ? "" : ", ") + R"({"t": )" + std::to_string(t) +
                       R"(, "pointer": "down", "at": )" + xy + R"(}, {"t": )" + std::to_string(t + 0.04) +
                       R"(, "pointer": "up", "at": )" + xy + "}";
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the game reads it.
        std::ofstream(tmp.file("input.json")) << "[" + entries + "]";
        return run(tmp.file("input.json"), seconds);
    }
    void store(const std::vector<std::pair<std::string, int>>& values) {
        auto s = engine::PrefStore::open(tmp.file("prefs.sqlite"));
        for (const auto& [k, v] : values) s->setInt(k, v);
    }
    // SQLite may keep recent writes in the -wal file beside the database, so all three go
    // together. Removing one that does not exist is no error.
    void forget() {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(tmp.file(std::string("prefs.sqlite") + suffix));
    }

    TempContent tmp;
};

TEST_F(Economy, ATapOnTheOfferBuysTheBoostAndTheLevelStartsWithOneBulletMore) {
    store({{"User_Coins", 420}, {"User_BoostLevel", 3}});
    const GameRunResult plain = play({{0.5, kPlay}}, 1.2);
    const int supply = plain.bullets();
    EXPECT_EQ(plain.text(kOffer + "/Level"), "3LVL");
    EXPECT_EQ(plain.text(kOffer + "/Price/Amount"), "250");
    EXPECT_EQ(plain.pref("User_Coins"), 420) << "playing without buying spends nothing";

    // Starts from the 420 coins the first run left untouched. The boost is tapped before play: 420
    // - 250 leaves 170, and the offer moves on to level 4 at 300.
    const GameRunResult bought = play({{0.45, kBoost}, {0.7, kPlay}}, 1.4);
    EXPECT_EQ(bought.pref("User_Coins"), 170);
    EXPECT_EQ(bought.pref("User_BoostLevel"), 4);
    EXPECT_EQ(bought.pref("User_BoostBullets"), 0) << "given to this level";
    EXPECT_EQ(bought.bullets(), supply + 1);
    EXPECT_EQ(bought.text(kOffer + "/Level"), "4LVL");
    EXPECT_EQ(bought.text(kOffer + "/Price/Amount"), "300");
    EXPECT_EQ(bought.text("StartLevel(Clone)/Content/Coins/CoinCounter(Clone)/Count"), "170");
}

TEST_F(Economy, ATapWithTooFewCoinsIsRefusedWithAShakeAFlashAndASoundAndChangesNothing) {
    // One coin short of the 250 that level 3 costs.
    store({{"User_Coins", 249}, {"User_BoostLevel", 3}});
    // Ends 0.15 s after the tap, while the refusal is still showing.
    const GameRunResult r = play({{0.45, kBoost}}, 0.6);
    EXPECT_EQ(r.pref("User_Coins"), 249);
    EXPECT_EQ(r.pref("User_BoostLevel"), 3);
    EXPECT_EQ(r.pref("User_BoostBullets"), -1) << "nothing written";
    EXPECT_EQ(r.text(kOffer + "/Title"), "Not enough coins");
    EXPECT_NE(r.rect(kOffer)[0].get<float>(), 240.0f) << "shaking, off its place at rest";
    EXPECT_EQ(play({}, 1.2).rect(kOffer)[0].get<float>(), 240.0f) << "at rest";
    EXPECT_TRUE(r.played("Sounds/BoostRefused.wav"));
}

TEST_F(Economy, TheWinPaysAndTheRewardCountsEveryCoinInThroughTheTwoDimensionalWorld) {
    const GameRunResult r = run(kWon, 9.5);
    EXPECT_EQ(r.dump["assets"]["Events/Completed"]["state"]["raised"], 1);
    const int left = r.bullets();
    // No coins were stored beforehand, so the total is the win's pay alone: with 2 bullets left,
    // 50 + 25 * 2 = 100.
    EXPECT_EQ(r.pref("User_Coins"), 50 + 25 * left);
    const Json reward = r.state(kReward, "CoinReward");
    // One coin drops per 10 won, by integer division: 75 drops 7, yet the counter must still end
    // at 75.
    EXPECT_EQ(reward["dropped"], (50 + 25 * left) / 10);
    EXPECT_EQ(reward["collected"], reward["dropped"]) << "every coin flew into the counter's trigger";
    EXPECT_GT(reward["landed"], 0) << "the tray's contact observer saw coins land";
    EXPECT_EQ(reward["left"], 0);
    EXPECT_EQ(r.text(kReward + "/Counter/CoinCounter(Clone)/Count"), std::to_string(50 + 25 * left));
    EXPECT_EQ(r.text(kReward + "/Won"), std::to_string(50 + 25 * left) + " coins won");

    // Seeded: the same run again gives the same dump.
    forget();
    // Without forget() this run would start with the first win's coins and the dumps would differ.
    const GameRunResult again = run(kWon, 9.5);
    Json a = r.dump, b = again.dump;
    for (Json* d : {&a, &b}) d->erase("prefs");  // the first start's date is the wall clock's
    EXPECT_EQ(a, b);
}

// Next in the middle of the reward ends it: nothing is lost and the start screen shows the total.
TEST_F(Economy, NextDuringTheRewardEndsItWithEveryCoinOnTheStartScreensCounter) {
    std::ifstream file(kWon);
    Json timeline = Json::parse(file);
    const double tapAt = 6.8;  // the coins are on the tray and on their way
    // The tap is added to the winning timeline, so the level is won by the same shots before Next
    // is pressed.
    timeline.push_back({{"t", tapAt}, {"pointer", "down"}, {"at", {kNext[0], kNext[1]}}});
    timeline.push_back({{"t", tapAt + 0.04}, {"pointer", "up"}, {"at", {kNext[0], kNext[1]}}});
    std::ofstream(tmp.file("input.json")) << timeline.dump();
    const GameRunResult r = run(tmp.file("input.json"), 7.5);
    EXPECT_EQ(r.dump["sceneLoads"], 2) << "Next reloaded the scene";
    const int won = r.pref("User_Coins");
    // Also rules out the -1 of a missing key, which would make the comparison below meaningless.
    EXPECT_GT(won, 0);
    EXPECT_EQ(r.text("StartLevel(Clone)/Content/Coins/CoinCounter(Clone)/Count"), std::to_string(won));
    EXPECT_EQ(r.dump["subsystems"]["physics2d"]["bodies"], 0) << "the coins went with the hidden panel, its tray and trigger too";
}

}  // namespace
