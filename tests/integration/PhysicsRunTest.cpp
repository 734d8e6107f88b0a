// Runs the real game binary headless on tests/content-physics, one scene per road, with scripted
// input, and judges each road by the dump it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kGame = TEST_BIN_DIR "/game";
const std::string kContent = TEST_CONTENT_DIR "/../content-physics";

// `dump` is no object if the game wrote no file (null) or broken JSON (discarded), so pass a
// result through ASSERT_RAN before reading it.
struct RunResult {
    ProgramResult process;
    Json dump;
};

// A copy of the physics content whose first scene is `scene`, run for `seconds` with `timeline`.
class PhysicsRun : public ::testing::Test {
protected:
    TempContent tmp;

    // Copies once per scene and test: a second run of the scene reuses the folder, and an edit
    // made to the copy stays. Project.json is replaced to list this scene alone.
    std::string content(const std::string& scene) {
        const std::string dir = tmp.file("content-" + scene);
        if (!fs::exists(dir)) {
            fs::copy(kContent, dir, fs::copy_options::recursive);
            std::ofstream(dir + "/Project.json") << Json{{"productName", "SatchelPhysicsTest"}, {"scenes", {scene}}}.dump();
        }
        return dir;
    }
    // Each run gets its own input, dump and preferences files, so a level stored by one run can't
    // reach the next, even within one test. An empty `dir` selects the scene's own copy.
    RunResult run(const std::string& scene, double seconds, const Json& timeline = Json::array(), const std::string& dir = "") {
        static int n = 0;
        const std::string tag = std::to_string(++n);
        const std::string input = tmp.file("input" + tag + ".json");
        const std::string dumpFile = tmp.file("dump" + tag + ".json");
        std::ofstream(input) << timeline.dump();
        RunResult r{runProgram(kGame, {"--headless", "--content", dir.empty() ? content(scene) : dir, "--prefs",
                                 tmp.file("prefs" + tag + ".sqlite"), "--dt", "0.02", "--seconds", std::to_string(seconds),
                                 "--now", "2026-01-02T03:04:05", "--quiet", "--input", input, "--dump", dumpFile}),
              nullptr};
        if (fs::exists(dumpFile)) {
            std::ifstream in(dumpFile);
            r.dump = Json::parse(in, nullptr, false);
        }
        return r;
    }
    static Json shot(double aimAt, double releaseAt) {
        return Json::array({{{"t", aimAt}, {"raise", "Events/OnAim"}}, {{"t", releaseAt}, {"raise", "Events/ReleaseAim"}}});
    }
};

std::string describe(const ProgramResult& p) {
    if (!p.spawned) return "could not start " + kGame;
    return (p.exited ? "exit " + std::to_string(p.exitCode) : "signal " + std::to_string(p.signal)) + "\n" + p.err;
}

// A macro because ASSERT_TRUE returns from the function it stands in: in a helper it would end
// only the helper, and the test would go on to read a missing dump. The exit is checked first, so
// a failed run reports its stderr. `r` is evaluated several times, so pass a variable, not a call
// to run.
#define ASSERT_RAN(r)                                                                                       \
    do {                                                                                                    \
        ASSERT_TRUE((r).process.exited && (r).process.exitCode == 0) << describe((r).process);              \
        ASSERT_TRUE((r).dump.is_object()) << "no readable dump";                                            \
    } while (0)

// Returns the first match over the dump's scenes, or null, which the tests use to show that an
// object was removed. The pointer reaches into `dump` and is valid only while that lives.
const Json* object(const Json& dump, const std::string& path) {
    for (auto& s : dump.at("scenes"))
        for (auto& o : s.at("objects"))
            if (o.at("path") == path) return &o;
    return nullptr;
}
const Json* component(const Json& obj, const std::string& type) {
    for (auto& c : obj.at("components"))
        if (c.at("type") == type) return &c;
    return nullptr;
}
// A missing object gives NAN, which is near or equal to no number, so the expectation fails
// without a null dereference.
float position(const Json& dump, const std::string& path, int axis) {
    const Json* o = object(dump, path);
    return o ? o->at("position").at(axis).get<float>() : NAN;
}
// Requires the object and its Body to be in the dump. Where the object's presence is itself in
// question, assert it first, as the bomb test does for /FarEnemy.
float velocity(const Json& dump, const std::string& path, int axis) {
    return component(*object(dump, path), "Body")->at("state").at("velocity").at(axis).get<float>();
}
std::string animatorState(const Json& dump, const std::string& path) {
    return component(*object(dump, path), "Animator")->at("state").at("state").get<std::string>();
}
Json asset(const Json& dump, const std::string& path) { return dump.at("assets").at(path).at("state"); }
int raised(const Json& dump, const std::string& event) { return asset(dump, "Events/" + event).at("raised"); }
// Empty when the run stored no level, which is distinct from a stored level 1.
std::optional<int> storedLevel(const Json& dump) {
    for (auto& e : dump.at("prefs"))
        if (e.at("key") == "User_Level") return e.at("int").get<int>();
    return std::nullopt;
}
std::vector<std::string> probeLines(const Json& dump) {
    std::vector<std::string> out;
    for (auto& l : dump.at("log"))
        if (std::string m = l.at("message"); m.rfind("probe /Probe ", 0) == 0) out.push_back(m.substr(13));
    return out;
}

TEST_F(PhysicsRun, TheRoadOfOneShotRunsEntirelyThroughData) {
    const RunResult r = run("Shot", 1.5, shot(0.1, 0.3));
    ASSERT_RAN(r);
    EXPECT_EQ(raised(r.dump, "OnAim"), 1);
    EXPECT_EQ(raised(r.dump, "ReleaseAim"), 1);
    EXPECT_NEAR(asset(r.dump, "Variables/Destination").at(2).get<float>(), 11.5f, 0.01f) << "the ray landed on the enemy";
    EXPECT_EQ(asset(r.dump, "Variables/Aiming"), false);
    EXPECT_EQ(asset(r.dump, "Variables/Bullets"), 2);
    EXPECT_EQ(asset(r.dump, "Variables/Enemies"), 0);
    EXPECT_EQ(raised(r.dump, "Completed"), 1);
    EXPECT_EQ(raised(r.dump, "Failed"), 0);
    // Frame 29 at 0.02 s a frame is 0.58 s, 0.28 s after the release. Comparing the whole list
    // also shows that the probe logged nothing else.
    EXPECT_EQ(probeLines(r.dump), std::vector<std::string>{"completed: frame 29, time 0.580"});
    EXPECT_EQ(storedLevel(r.dump), 2);
    EXPECT_EQ(r.dump.at("sceneLoads"), 2) << "reloaded once";
    EXPECT_NE(object(r.dump, "/Level2Marker(Clone)"), nullptr) << "the next level is built";
    EXPECT_EQ(object(r.dump, "/Level1Marker(Clone)"), nullptr);
    EXPECT_EQ(object(r.dump, "/Bullet(Clone)"), nullptr) << "the shot went with the old scene";
}

// The failure waits for the last bullet: it lands on the first enemy at 0.58 s, that enemy's
// 0.5 s down delay ends at 1.08 s, and only then, with nothing left in play, does the level fail.
TEST_F(PhysicsRun, TheLastBulletLeavingAnEnemyStandingFailsOnceNothingIsLeftInPlay) {
    const RunResult r = run("LastShot", 1.5, shot(0.1, 0.3));
    ASSERT_RAN(r);
    EXPECT_EQ(raised(r.dump, "Failed"), 1);
    EXPECT_EQ(raised(r.dump, "Completed"), 0);
    // The down delay ends at 1.08 s, which is frame 54; the failure shows on the next one, 55 x
    // 0.02 = 1.10 s.
    EXPECT_EQ(probeLines(r.dump), std::vector<std::string>{"failed: frame 55, time 1.100"})
        << "not on the frame of the shot, with the bullet still in the air";
    EXPECT_EQ(asset(r.dump, "Variables/OneBullet"), 0);
    EXPECT_EQ(asset(r.dump, "Variables/TwoEnemies"), 1) << "the hit still counts";
    EXPECT_EQ(object(r.dump, "/enemy"), nullptr) << "the hit enemy is removed";
    EXPECT_NE(object(r.dump, "/survivor"), nullptr);
    // Passes if level 1 was stored or nothing was: either way the failure did not raise the level.
    EXPECT_EQ(storedLevel(r.dump).value_or(1), 1);
    EXPECT_EQ(r.dump.at("sceneLoads"), 1);
}

TEST_F(PhysicsRun, ABombHitByBulletsExplodesOnceAndClearsTheEnemiesWithABodyInItsReach) {
    Json timeline = shot(0.1, 0.2);
    // Released at 0.65 s, the second shot lands near 0.89 s if it flies as long as the first,
    // about 0.24 s. The fuse lit at 0.44 s is then still burning, so a second fuse would show as 2
    // blasts in the later run.
    for (auto& e : shot(0.6, 0.65)) timeline.push_back(e);
    const RunResult beforeFuse = run("Bomb", 1.3, timeline);  // first hit at about 0.44 s, fuse 1 s
    ASSERT_RAN(beforeFuse);
    // At 1.3 s the bomb has been hit but the blast, due at about 1.44 s, is still to come: `armed`
    // is already false while `blasts` is 0.
    EXPECT_EQ(component(*object(beforeFuse.dump, "/Bomb"), "Bomb")->at("state"), (Json{{"armed", false}, {"blasts", 0}}));
    EXPECT_EQ(velocity(beforeFuse.dump, "/Crate", 0), 0.0f);

    const RunResult r = run("Bomb", 2.5, timeline);
    ASSERT_RAN(r);
    EXPECT_EQ(asset(r.dump, "Variables/Bullets"), 1) << "both shots were fired";
    EXPECT_EQ(component(*object(r.dump, "/Bomb"), "Bomb")->at("state"), (Json{{"armed", false}, {"blasts", 1}}));
    EXPECT_EQ(object(r.dump, "/NearEnemy"), nullptr) << "an enemy with a body in reach is removed";
    EXPECT_LT(velocity(r.dump, "/Crate", 0), -1.0f) << "pushed away from the bomb";
    EXPECT_GT(velocity(r.dump, "/Crate", 1), 0.0f) << "and lifted";
    EXPECT_NE(object(r.dump, "/Statue"), nullptr) << "an enemy without a body is passed over";
    ASSERT_NE(object(r.dump, "/FarEnemy"), nullptr) << "beyond the radius";
    EXPECT_EQ(velocity(r.dump, "/FarEnemy", 0), 0.0f);
}

TEST_F(PhysicsRun, ASwitchHitByABulletSlidesItsDoorInOneSecondAndTheDropSinksByItsDistance) {
    Json timeline = shot(0.1, 0.2);
    // Put in front to keep the timeline in time order. Json::object makes it a single element;
    // insert also has an overload that takes a brace list as several elements.
    timeline.insert(timeline.begin(), Json::object({{"t", 0.1}, {"raise", "Events/DropIt"}}));
    const RunResult midway = run("Props", 0.95, timeline);
    ASSERT_RAN(midway);
    // The bullet reaches the switch at about 0.44 s: half a second later the door is half-way.
    EXPECT_NEAR(position(midway.dump, "/Door", 1), 1.0f, 0.1f);
    const RunResult r = run("Props", 2.0, timeline);
    ASSERT_RAN(r);
    EXPECT_EQ(position(r.dump, "/Door", 1), 2.0f);
    EXPECT_EQ(position(r.dump, "/Door", 0), 3.0f);
    EXPECT_EQ(position(r.dump, "/Drop", 1), 2.0f) << "5 less the drop distance of 3";
}

TEST_F(PhysicsRun, AWalkingEnemyCyclesWalkTurnWalkBackTurn) {
    struct Point {
        double seconds;
        const char* state;
        // Trails the ideal path by one frame of walking, 2 x 0.02 = 0.04: at 0.5 s the walker is
        // expected at 0.96, not 1.0, and at 2.0 s, on the way back, at 1.04.
        float x;
        float vx;
    };
    // Walk 1 s at 2 units per second along +x, turn 0.5 s, walk back, turn, and again.
    const Point points[] = {{0.5, "Walk", 0.96f, 2},  {1.25, "Turn", 2.0f, 0}, {2.0, "Walk", 1.04f, -2},
                            {2.75, "Turn", 0.0f, 0},  {3.3, "Walk", 0.56f, 2}};
    // Each point is a separate run from the start, because the dump shows only the state at the
    // end of a run.
    for (auto& p : points) {
        const RunResult r = run("Walker", p.seconds);
        ASSERT_RAN(r);
        EXPECT_EQ(animatorState(r.dump, "/Walker/Skins/Suit"), p.state) << p.seconds << " s";
        EXPECT_EQ(animatorState(r.dump, "/Walker/Skins/Plain"), "Idle") << "the hidden skin gets no triggers";
        EXPECT_NEAR(position(r.dump, "/Walker", 0), p.x, 0.1f) << p.seconds << " s";
        EXPECT_NEAR(velocity(r.dump, "/Walker", 0), p.vx, 1e-3f) << p.seconds << " s";
        EXPECT_NEAR(position(r.dump, "/Walker", 2), 0.0f, 1e-3f);
    }
}

TEST_F(PhysicsRun, AColliderOfZeroSizeStopsTheRunNamingFileAndPlace) {
    const std::string dir = content("Props");
    std::ifstream in(dir + "/Scenes/Props.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string scene = text.str();
    // Has to match the scene file to the character, spaces included. The assertion below stops the
    // test if it does not, before replace would throw on npos.
    const std::string from = R"("size": [2, 4, 0.2])";
    ASSERT_NE(scene.find(from), std::string::npos);
    scene.replace(scene.find(from), from.size(), R"("size": [2, 0, 0.2])");
    std::ofstream(dir + "/Scenes/Props.json") << scene;
    const RunResult r = run("Props", 0.1, Json::array(), dir);
    // ASSERT_RAN does not fit here, as the run has to end with exit code 1; a process ended by a
    // signal would have no exit code to compare.
    ASSERT_TRUE(r.process.exited);
    EXPECT_EQ(r.process.exitCode, 1);
    // The path ends in /1 because the zero is the second number of `size`. The indices 8 and 0 are
    // places in the scene file, so reordering its objects or components changes them.
    EXPECT_NE(r.process.err.find(dir + "/Scenes/Props.json: /objects/8/components/0/fields/size/1: must be above 0, got 0"),
              std::string::npos)
        << r.process.err;
}

}  // namespace
