// The game's own content run headless with a scripted timeline: sounds, haptics and the SDK layers
// judged by the dump and the files the local SDK backends leave in the data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

using Json = nlohmann::json;
const std::string kGame = TEST_BIN_DIR "/game";
const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";

struct FeedbackResult {
    ProgramResult process;
    // Null when the run left no dump file, so callers assert the exit code before they index into
    // it.
    Json dump;
};

// Runs the game once on a fixed timeline in `dir` and returns how the process ended together with
// its parsed dump. Each frame is 0.02 s, so `frames` sets the moment at which the dump shows the
// game: "20" is 0.4 s and "40" is 0.8 s. The store and the dump live in `dir`, so a test that
// wants an independent second run passes another folder.
FeedbackResult play(const TempContent& dir, const std::string& frames, std::vector<std::string> extra) {
    dir.writeRaw("timeline.json", R"([{"t": 0.1, "raise": "Events/OnAim"}, {"t": 0.2, "raise": "Events/ReleaseAim"},
        {"t": 0.3, "app": "pause"}, {"t": 0.4, "app": "resume"}])");
    std::vector<std::string> args = {"--headless", "--quiet", "--content", kContent, "--prefs", dir.file("prefs.sqlite"),
                                     "--dt", "0.02", "--frames", frames, "--input", dir.file("timeline.json"),
                                     "--dump", dir.file("dump.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    FeedbackResult r{runProgram(kGame, args), nullptr};
    std::ifstream in(dir.file("dump.json"));
    // Parsing a missing file would throw and hide the exit code and error output that explain why
    // there is no dump.
    if (in) r.dump = Json::parse(in);
    return r;
}

// Gives a copy of the first source holding `clip`, or null. Reading "playing" from that null gives
// null again, which equals neither true nor false, so a sound that has no source fails both kinds
// of expectation.
Json sourceWith(const Json& dump, const std::string& clip) {
    for (auto& s : dump["subsystems"]["audio"]["sources"])
        if (s["clip"] == clip) return s;
    return nullptr;
}

}  // namespace

TEST(FeedbackRun, AShotPlaysItsSoundForItsLengthAndItsVibration) {
    TempContent dir;
    const FeedbackResult mid = play(dir, "20", {"--platform", "android", "--advanced-haptics"});  // 0.4 s: shot started at 0.2
    ASSERT_EQ(mid.process.exitCode, 0) << mid.process.err;
    EXPECT_EQ(sourceWith(mid.dump, "Sounds/Shot.wav")["playing"], true);
    EXPECT_FLOAT_EQ(sourceWith(mid.dump, "Sounds/Shot.wav")["volume"].get<float>(), 0.9f);
    EXPECT_EQ(sourceWith(mid.dump, "Sounds/Aim.wav")["playing"], false);  // 0.2 s long, from 0.1
    const Json plays = mid.dump["subsystems"]["haptics"]["plays"];
    // Must stop the test here: indexing a const JSON array past its end is undefined.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]["name"], "Keyboard2");

    TempContent later;
    // At 0.8 s the shot begun at 0.2 has run out, yet its source is still listed with its clip.
    // Without --advanced-haptics the same shot gives a different haptic.
    const FeedbackResult end = play(later, "40", {"--platform", "android"});
    ASSERT_EQ(end.process.exitCode, 0) << end.process.err;
    EXPECT_EQ(sourceWith(end.dump, "Sounds/Shot.wav")["playing"], false);
    EXPECT_EQ(end.dump["subsystems"]["audio"]["sources"].size(), 11u) << "the pool's ten and the music's own";
    EXPECT_EQ(end.dump["subsystems"]["haptics"]["plays"][0]["name"], "MediumImpact");
}

TEST(FeedbackRun, TheSocialSdkReportsActivationAfterItsStartAndOnResumeIntoTheDataFolder) {
    TempContent dir;
    // 30 frames reach 0.6 s, past the resume at 0.4, so the second activation is included.
    const FeedbackResult r = play(dir, "30", {});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    EXPECT_EQ(r.dump["subsystems"]["social"]["activations"], 2);
    EXPECT_EQ(r.dump["subsystems"]["analytics"]["initialized"], true);
    std::ifstream social(dir.file("social.jsonl"));
    std::vector<std::string> calls;
    // One JSON object per line, kept in file order; a missing file leaves `calls` empty and the
    // comparison fails.
    for (std::string line; std::getline(social, line);) calls.push_back(Json::parse(line)["call"]);
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "initialized", "activateApp", "activateApp"}));
}

TEST(FeedbackRun, ABadAppEntryStopsTheRunBeforeItsFirstFrame) {
    TempContent dir;
    dir.writeRaw("bad.json", R"([{"t": 0, "app": "sleep"}])");
    // No run length is given, since the refused entry is expected to end the run.
    const auto r = runProgram(kGame, {"--headless", "--quiet", "--content", kContent, "--prefs", dir.file("p.sqlite"),
                                      "--input", dir.file("bad.json")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("entry 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"pause\" or \"resume\""), std::string::npos) << r.err;
}

// What a bullet comes to has a sound: a switch its click, the floor or a wall a thud; the open sky
// none.
TEST(FeedbackRun, ABulletsMarkSoundsAsWhatItLandsOn) {
    const std::string levels = std::string(TEST_CONTENT_DIR) + "/../levels";
    // Builds a timeline that drags from (540, 900) by the given pixels and then releases the aim:
    // (0, -240) ends at (540, 660). Each time is 1 ms past a multiple of the 0.02 s step, such as
    // 0.141 between 0.14 and 0.16, so rounding cannot shift an entry to a neighbouring frame.
    auto shot = [](int dragX, int dragY) {
        return R"([{"t": 0.001, "raise": "Events/StartPlaying"}, {"t": 0.101, "raise": "Events/OnAim"},
            {"t": 0.141, "pointer": "down", "at": [540, 900]},
            {"t": 0.181, "pointer": "move", "at": [)" + std::to_string(540 + dragX) + ", " + std::to_string(900 + dragY) + R"(]},
            {"t": 0.261, "pointer": "up", "at": [)" + std::to_string(540 + dragX) + ", " + std::to_string(900 + dragY) + R"(]},
            {"t": 0.301, "raise": "Events/ReleaseAim"}])";
    };
    struct Case {
        const char* what;
        int level;
        std::string timeline;  // a file, or the text of one
        const char* clip;
        bool heard;
    } cases[] = {
        {"the switch of level 3, shot by its timeline", 3, levels + "/Level03.json", "Sounds/Switch.wav", true},
        {"the floor, the look turned down", 1, shot(0, -240), "Sounds/Miss.wav", true},
        {"the open sky, the look turned up", 1, shot(0, 480), "Sounds/Miss.wav", false},
        {"an enemy, hit", 1, levels + "/Level01.json", "Sounds/Miss.wav", false},
    };
    for (const Case& c : cases) {
        TempContent dir;
        // Picks the level through the store, before the game opens the same file.
        engine::PrefStore::open(dir.file("prefs.sqlite"))->setInt("User_Level", c.level);
        std::string timeline = c.timeline;
        // A leading bracket marks timeline text, which has to become a file for --input; anything
        // else is already a path. The string must not be empty.
        if (timeline.front() == '[') {
            dir.writeRaw("shot.json", timeline);
            timeline = dir.file("shot.json");
        }
        const auto r = runProgram(kGame, {"--headless", "--quiet", "--content", kContent, "--prefs", dir.file("prefs.sqlite"),
                                          "--dt", "0.02", "--seconds", "2.5", "--input", timeline, "--dump", dir.file("dump.json")});
        ASSERT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
        std::ifstream in(dir.file("dump.json"));
        const Json dump = Json::parse(in);
        // A finished sound keeps its source in the dump, so the clip's presence counts as heard
        // even if it stopped well before 2.5 s.
        EXPECT_EQ(!sourceWith(dump, c.clip).is_null(), c.heard) << c.what;
    }
}
