// The display going away under a window (the X server closes the game's connection): the run ends
// with one line and exit 1, not with a crash in whatever exit() would tear down, and what the run
// stored is still in the store. Skipped when
// Xvfb or xdotool is missing (the Makefile installs both).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/prefs/PrefStore.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

const std::string kGame = std::string(TEST_BIN_DIR) + "/game";
const std::string kContent = WINDOW_CONTENT_DIR;

bool onPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// An X server of its own: it picks a free display and writes its number to a pipe (-displayfd).
struct VirtualDisplay {
    pid_t pid = 0;
    std::string name;
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "720x1100x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char buf[16];
        std::string number;
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
            number.append(buf, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        close(fds[0]);
        if (!number.empty() && number.find('\n') != std::string::npos) name = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() {
        if (pid == 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// The stored level as another program reads it while the game runs (0 when none), and whether
// the store is whole.
struct Stored {
    int level = 0;
    bool whole = false;
};
Stored readStore(const std::string& file) {
    Stored s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        auto one = [db](const char* sql) {
            std::string out;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                if (const unsigned char* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
            sqlite3_finalize(st);
            return out;
        };
        s.whole = one("PRAGMA integrity_check") == "ok";
        const std::string level = one("SELECT value FROM prefs WHERE key = 'User_Level'");
        s.level = level.empty() ? 0 : std::atoi(level.c_str());
    }
    sqlite3_close(db);
    return s;
}

}  // namespace

TEST(LostDisplay, TheRunEndsWithOneLineAndExitOne) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    setenv("DISPLAY", display.name.c_str(), 1);
    TempContent work;
    ProgramResult r;
    std::thread run([&] {
        r = runProgram(kGame, {"--content", kContent, "--prefs", work.file("p.sqlite"), "--quiet", "--autoplay",
                               "--seconds", "120"});
    });
    // Once the window is up and the autoplayer has won level 1 in it, the server lets go of the
    // game's connection.
    const int found = std::system("xdotool search --sync --name Satchel >/dev/null 2>&1");
    int before = 0;
    for (int i = 0; i < 900 && before < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        before = readStore(work.file("p.sqlite")).level;
    }
    const int killed = std::system("xdotool search --name Satchel windowkill >/dev/null 2>&1");
    run.join();
    unsetenv("DISPLAY");
    ASSERT_EQ(found, 0);
    ASSERT_GE(before, 2) << "the autoplayer never won level 1 in the window";
    ASSERT_EQ(killed, 0);
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The sound library's own complaints aside (no sound card under Xvfb), one line of ours.
    std::size_t lines = 0;
    for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
        if (r.err.compare(at, 7, "error: ") == 0) ++lines;
        if (r.err.find('\n', at) == std::string::npos) break;
    }
    EXPECT_EQ(lines, 1u) << r.err;
    EXPECT_NE(r.err.find("error: the display was lost"), std::string::npos) << r.err;
    const Stored after = readStore(work.file("p.sqlite"));
    EXPECT_TRUE(after.whole);
    EXPECT_GE(after.level, before);
}

// A value the store refused during the run (a full disk: the level just won) is written when the
// display goes, once there is room again, instead of going with the process.
TEST(LostDisplay, AValueTheStoreRefusedDuringTheRunIsWrittenWhenTheDisplayGoes) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system";
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const std::string prefs = disk.file("p.sqlite");
    // Held open, so that the store's side files are there before the disk fills; its log emptied,
    // so that the game's store has nothing to free.
    auto held = engine::PrefStore::open(prefs);
    held->setString("Held", "open");
    ASSERT_TRUE(FullDisk::emptyLog(prefs));
    disk.fill();
    setenv("DISPLAY", display.name.c_str(), 1);
    // Not quiet: its warnings go to a file on another disk, read while it runs.
    TempContent work;
    const std::string errFile = work.file("err.txt");
    ProgramResult r;
    std::thread run([&] {
        r = runProgram("/bin/sh", {"-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", errFile, kGame, "--content", kContent,
                                   "--prefs", prefs, "--autoplay", "--seconds", "120"});
    });
    const int found = std::system("xdotool search --sync --name Satchel >/dev/null 2>&1");
    auto err = [&] {
        std::ifstream in(errFile);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    bool refused = false;
    for (int i = 0; i < 300 && !refused; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        refused = err().find("could not save \"User_Level\"") != std::string::npos;
    }
    disk.makeRoom();
    const int killed = std::system("xdotool search --name Satchel windowkill >/dev/null 2>&1");
    run.join();
    unsetenv("DISPLAY");
    ASSERT_EQ(found, 0);
    ASSERT_TRUE(refused) << "the store never refused the won level\n" << err();
    ASSERT_EQ(killed, 0);
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << err();
    EXPECT_EQ(r.exitCode, 1) << err();
    EXPECT_NE(err().find("error: the display was lost"), std::string::npos) << err();
    held.reset();
    const Stored after = readStore(prefs);
    EXPECT_TRUE(after.whole);
    EXPECT_EQ(after.level, 2) << err();
}
