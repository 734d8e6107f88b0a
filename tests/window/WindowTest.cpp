// The game in a real window: a virtual X server (Xvfb) and xdotool playing the part of the player.
// It taps "Tap to play", presses the aim button, drags and lets go; the dump must show the shot
// and the playing screen; another run loses the window's focus while aiming. Each run is recorded,
// and the recording replayed headless must reach the same state. Skipped when Xvfb or xdotool is
// missing (the Makefile installs both).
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

// A virtual X server of the test's own: it picks a free display and says which (-displayfd), so
// parallel runs never meet.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string fd = std::to_string(fds[1]);
        xvfb_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "720x1100x24", "-nolisten", "tcp"});
        close(fds[1]);
        ASSERT_NE(xvfb_, 0);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb named no display";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // SDL's dummy driver stands in for a sound card, so that the window has a speaker.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        unsetenv("DISPLAY");
        unsetenv("SDL_AUDIODRIVER");
        if (xvfb_) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }
    // The game in a 540 x 960 window for `seconds` of game time, with its dump and recording.
    pid_t startGame(const char* seconds) {
        const pid_t game = spawn({kGame, "--content", kContent, "--prefs", work.file("window.sqlite"), "--quiet", "--now", kNow,
                                  "--window", "540x960", "--seconds", seconds, "--dump", work.file("window.json"), "--record",
                                  work.file("recording.json")});
        if (game) xdo("search --sync --name Satchel");
        sleepMs(1000);
        return game;
    }
    // Ends the run and reads its dump.
    Json finish(pid_t game) {
        int status = 0;
        EXPECT_EQ(waitpid(game, &status, 0), game);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window run failed";
        return readJson(work.file("window.json"));
    }
    // The recording, replayed headless from the same (fresh) preferences, reaches the same state.
    void expectTheReplayAgrees(const Json& dump) {
        const auto replay = runProgram(kGame, {"--headless", "--quiet", "--now", kNow, "--content", kContent, "--prefs",
                                               work.file("replay.sqlite"), "--input", work.file("recording.json"),
                                               "--dump", work.file("replay.json")});
        ASSERT_TRUE(replay.exited && replay.exitCode == 0) << replay.err;
        const Json patch = Json::diff(state(dump), state(readJson(work.file("replay.json"))));
        EXPECT_TRUE(patch.empty()) << "the replay differs from the recorded run: "
                                   << Json(patch.size() > 6 ? Json(patch.begin(), patch.begin() + 6) : patch).dump();
    }

    TempContent work;

private:
    pid_t xvfb_ = 0;
};

TEST_F(Window, APlayerTapsToPlayAimsAndShootsAndTheRecordingReplays) {
    const pid_t game = startGame("5");
    ASSERT_NE(game, 0);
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
    const Json dump = finish(game);
    const Json& a = dump["assets"];
    EXPECT_EQ(a["Events/StartPlaying"]["state"]["raised"], 1) << "the tap on the start panel";
    EXPECT_GE(a["Events/OnAim"]["state"]["raised"].get<int>(), 1) << "the press on the aim button";
    EXPECT_GE(a["Events/ReleaseAim"]["state"]["raised"].get<int>(), 1) << "the release that fires";
    EXPECT_EQ(a["Variables/Playing"]["state"], true) << "the playing screen";
    EXPECT_EQ(dump["subsystems"]["audio"]["device"], "sdl") << "the window's speaker, as its platform opened it";

    expectTheReplayAgrees(dump);
}

// The window loses its focus while the player holds the aim: the aim ends without a shot (the
// release that follows elsewhere is no release of the game's), the next press and release shoot,
// and the replay of the recording, cancel included, agrees.
TEST_F(Window, FocusLostWhileAimingEndsTheAimWithoutAShotAndTheNextPressShoots) {
    const pid_t game = startGame("6");
    ASSERT_NE(game, 0);
    xdo("search --name Satchel windowfocus --sync mousemove --window %1 270 665 click 1");
    sleepMs(1200);
    xdo("search --name Satchel mousemove --window %1 270 840 mousedown 1");
    sleepMs(200);
    xdo("search --name Satchel mousemove --window %1 262 825");
    sleepMs(200);
    // The root window takes the focus (there is no window manager to switch to another window);
    // SDL reports the loss a little later.
    xdo("search --maxdepth 0 --name \"\" windowfocus %1");
    sleepMs(600);
    xdo("mouseup 1");
    sleepMs(300);
    // Back in the window, the press waits a little: SDL drops a click that comes with the focus.
    xdo("search --name Satchel windowfocus --sync");
    sleepMs(400);
    xdo("search --name Satchel mousemove --window %1 270 840 mousedown 1");
    sleepMs(200);
    xdo("mouseup 1");
    const Json dump = finish(game);
    const Json& a = dump["assets"];
    EXPECT_EQ(a["Events/OnAim"]["state"]["raised"], 2) << "both presses";
    EXPECT_EQ(a["Events/CancelAim"]["state"]["raised"], 1) << "the press the window lost";
    EXPECT_EQ(a["Events/ReleaseAim"]["state"]["raised"], 1) << "only the second press fired";
    EXPECT_EQ(a["Variables/Aiming"]["state"], false);
    expectTheReplayAgrees(dump);
}

}  // namespace
