// The game in a real window: a virtual X server (Xvfb) and xdotool playing the part of the player.
// It taps "Tap to play", presses the aim button, drags and lets go; the dump must show the shot
// and the playing screen. The run is recorded, and the recording replayed headless must reach the
// same state. Skipped when Xvfb or xdotool is missing (the Makefile installs both).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

const std::string kGame = std::string(TEST_BIN_DIR) + "/game";
const std::string kContent = WINDOW_CONTENT_DIR;
using Json = nlohmann::json;
// Both runs see the same wall clock: a stored first-start date must not tell them apart.
const char* const kNow = "2026-01-02T03:04:05";

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

bool onPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void xdo(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args; }

Json readJson(const std::string& file) {
    std::ifstream in(file);
    return Json::parse(in);
}

// What a recorded run and its replay must agree on.
Json state(const Json& dump) {
    return {{"scenes", dump["scenes"]}, {"assets", dump["assets"]}, {"prefs", dump["prefs"]}};
}

TEST(Window, APlayerTapsToPlayAimsAndShootsAndTheRecordingReplays) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    TempContent work;
    // A display number of our own, so that parallel runs do not meet.
    const std::string display = ":" + std::to_string(90 + getpid() % 500);
    const pid_t xvfb = spawn({"Xvfb", display, "-screen", "0", "720x1100x24", "-nolisten", "tcp"});
    ASSERT_NE(xvfb, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stopXvfb{xvfb};
    for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1)); ++i) sleepMs(50);
    setenv("DISPLAY", display.c_str(), 1);

    const pid_t game = spawn({kGame, "--content", kContent, "--prefs", work.file("window.sqlite"), "--quiet", "--now", kNow, "--window",
                              "540x960", "--seconds", "5", "--dump", work.file("window.json"), "--record",
                              work.file("recording.json")});
    ASSERT_NE(game, 0);
    xdo("search --sync --name Satchel");
    sleepMs(1000);
    // Window pixels of a 540 x 960 window: the start panel's button, then the aim button.
    xdo("search --name Satchel windowfocus --sync mousemove --window %1 270 665 click 1");
    sleepMs(1200);
    xdo("search --name Satchel mousemove --window %1 270 840 mousedown 1");
    sleepMs(150);
    xdo("search --name Satchel mousemove --window %1 262 825");
    sleepMs(150);
    xdo("search --name Satchel mousemove --window %1 255 815");
    sleepMs(200);
    xdo("mouseup 1");
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window run failed";
    unsetenv("DISPLAY");

    const Json dump = readJson(work.file("window.json"));
    const Json& a = dump["assets"];
    EXPECT_EQ(a["Events/StartPlaying"]["state"]["raised"], 1) << "the tap on the start panel";
    EXPECT_GE(a["Events/OnAim"]["state"]["raised"].get<int>(), 1) << "the press on the aim button";
    EXPECT_GE(a["Events/ReleaseAim"]["state"]["raised"].get<int>(), 1) << "the release that fires";
    EXPECT_EQ(a["Variables/Playing"]["state"], true) << "the playing screen";

    // The recording, replayed headless from the same (fresh) preferences, reaches the same state.
    const auto replay = runProgram(kGame, {"--headless", "--quiet", "--now", kNow, "--content", kContent, "--prefs",
                                           work.file("replay.sqlite"), "--input", work.file("recording.json"),
                                           "--dump", work.file("replay.json")});
    ASSERT_TRUE(replay.exited && replay.exitCode == 0) << replay.err;
    const Json patch = Json::diff(state(dump), state(readJson(work.file("replay.json"))));
    EXPECT_TRUE(patch.empty()) << "the replay differs from the recorded run: "
                               << Json(patch.size() > 6 ? Json(patch.begin(), patch.begin() + 6) : patch).dump();
}

}  // namespace
