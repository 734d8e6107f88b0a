// Every way out of a run of the real binary, and every kind of path its outputs may name: the run
// ends in one order (under the sanitizer build a wrong one is a use after free), with the exit code
// it promises, and an output is written as its path says or refused with one line.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempContent.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = TEST_BIN_DIR "/game";
const std::string kContent = TEST_CONTENT_DIR "/../../content";

std::vector<std::string> gameArgs(const TempContent& work, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--quiet", "--content", kContent, "--prefs", work.file("p.sqlite")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A device node of our own, the same device as the system's (/dev/null, /dev/full): a faulty
// writer replaces it in the test's folder, not in /dev. Needs the right to make one.
bool makeDevice(const std::string& path, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

int errorLines(const std::string& err) {
    int n = 0;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) n += line.rfind("error: ", 0) == 0;
    return n;
}

// What is left in the folder besides the store and the game's logs.
std::vector<std::string> leftOver(const TempContent& work) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work.dir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("p.sqlite", 0) != 0 && name.find(".jsonl") == std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The running game whose command line holds `marker`, or 0.
pid_t runWith(const std::string& marker) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (readFile(e.path() / "cmdline").find(marker) != std::string::npos) return std::stoi(name);
    }
    return 0;
}

// Whether the process has `file` open.
bool holdsOpen(pid_t pid, const std::string& file) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(e.path(), ec) == file) return true;
    return false;
}

// Hands `text` to the next reader of the FIFO, calling `opened` once one has opened it (and is held
// reading it): false when none comes before `gone` or 30 s.
bool feedFifo(const std::string& fifo, const std::string& text, const std::atomic<bool>& gone,
              const std::function<void()>& opened = {}) {
    int fd = -1;
    for (int i = 0; i < 3000 && fd < 0 && !gone; ++i) {
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO: no reader yet
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return false;
    if (opened) opened();
    ::fcntl(fd, F_SETFL, 0);
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return whole;
}

}  // namespace

TEST(Outputs, EachKindOfPathIsWrittenAsItSaysOrRefusedWithOneLine) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "@x" is the file x in the test's folder
        int exitCode;
        const char* message;            // in the one error line, after the file's name
        std::vector<std::string> left;  // what the folder holds after the run
    };
    const std::vector<Case> cases = {
        {"a folder as the sound", {"--headless", "--frames", "3", "--audio-out", "@out"}, 1, "cannot write the sound: it is a folder", {"out"}},
        {"a folder as the recording", {"--offscreen", "--frames", "3", "--record", "@out"}, 1, "cannot write the recording: it is a folder", {"out"}},
        {"a folder as the dump", {"--headless", "--frames", "3", "--dump", "@out"}, 1, "cannot write the dump: it is a folder", {"out"}},
        {"a folder as a screenshot", {"--offscreen", "--frames", "3", "--screenshot", "@out", "--at", "0"}, 1, "cannot write the screenshot: it is a folder", {"out"}},
        {"a missing folder", {"--headless", "--frames", "3", "--dump", "@none/d.json"}, 1, "cannot write the dump: its folder", {"out"}},
        {"a screenshot after the end", {"--offscreen", "--frames", "3", "--screenshot", "@s.png", "--at", "1"}, 1,
         "cannot write the screenshot: its time (1 s) is after the end of the run (0.05 s)", {"out"}},
        {"a link to a file", {"--headless", "--frames", "3", "--dump", "@link"}, 0, nullptr, {"link", "out", "target"}},
        {"a full device as the frame times", {"--headless", "--frames", "3", "--frame-times", "@full"}, 1,
         "cannot write the frame times: No space left on device", {"full", "out"}},
        {"a full device as a screenshot", {"--offscreen", "--frames", "3", "--screenshot", "@full", "--at", "0"}, 1,
         "cannot write the screenshot: No space left on device", {"full", "out"}},
        {"a null device as the dump", {"--headless", "--frames", "3", "--dump", "@null"}, 0, nullptr, {"null", "out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempContent work;
        fs::create_directory(work.file("out"));
        std::ofstream(work.file("target")) << "old";
        fs::create_symlink(work.file("target"), work.file("link"));
        const bool devices = makeDevice(work.file("null"), 3) && makeDevice(work.file("full"), 7);
        std::vector<std::string> args;
        std::string named;
        for (const auto& a : c.args) {
            args.push_back(a[0] == '@' ? work.file(a.substr(1)) : a);
            if (a[0] == '@') named = args.back();
        }
        if (!devices && (named == work.file("full") || named == work.file("null"))) continue;
        const auto r = runProgram(kGame, gameArgs(work, args));
        ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.message) {
            EXPECT_EQ(errorLines(r.err), 1) << r.err;
            EXPECT_NE(r.err.find("error: " + named + ": " + c.message), std::string::npos) << r.err;
        }
        std::vector<std::string> expected = c.left;
        expected.insert(expected.end(), {"link", "target"});
        if (devices) expected.insert(expected.end(), {"full", "null"});
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(leftOver(work), expected);
        // A link stays a link, a device a device.
        EXPECT_TRUE(fs::is_symlink(work.file("link")));
        if (devices) {
            EXPECT_TRUE(fs::is_character_file(work.file("null")));
            EXPECT_TRUE(fs::is_character_file(work.file("full")));
        }
        if (named == work.file("link")) EXPECT_NE(readFile(work.file("target")).find("\"scenes\""), std::string::npos);
        else EXPECT_EQ(readFile(work.file("target")), "old");
    }
}

// An error thrown while frames are drawn (a screenshot the device refuses) ends the engine, whose
// renderer hands its GPU objects back, before the device and the window go.
TEST(Exits, AnErrorInARunThatDrawsIsOneLineAndExitOne) {
    TempContent work;
    if (!makeDevice(work.file("full"), 7)) GTEST_SKIP() << "no right to make a device node";
    const auto r = runProgram(kGame, gameArgs(work, {"--offscreen", "--frames", "30", "--screenshot", work.file("full"),
                                                     "--at", "0.1", "--dump", work.file("d.json")}));
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(errorLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(work.file("full") + ": cannot write the screenshot"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work.file("d.json")));
}

// SIGTERM, SIGINT and SIGHUP end a run as a quit does: the dump is written, the engine ends before
// the platform, and the exit code is 128 + the signal's number.
TEST(Exits, AnEndingSignalEndsTheRunAsAQuitDoes) {
    struct Case {
        int sig;
        const char* mode;
    };
    for (const Case c : {Case{SIGTERM, "--headless"}, Case{SIGINT, "--headless"}, Case{SIGHUP, "--headless"},
                         Case{SIGTERM, "--offscreen"}}) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + " " + c.mode);
        TempContent work;
        ProgramResult r;
        const std::vector<std::string> args =
            gameArgs(work, {c.mode, "--frames", "100000000", "--dump", work.file("d.json")});
        std::thread run([&] { r = runProgram(kGame, args); });
        // Sent once the run's handlers are in place (the process's caught signals show them).
        pid_t pid = 0;
        bool ready = false;
        for (int i = 0; i < 300 && !ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pid = runWith(work.file("d.json"));
            if (pid == 0) continue;
            std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigCgt:", 0) == 0) {
                    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                    const unsigned long long want = 1ull << (SIGTERM - 1) | 1ull << (SIGINT - 1) | 1ull << (SIGHUP - 1);
                    ready = (caught & want) == want;
                }
        }
        // A run that never catches them is not left playing its hundred million frames.
        if (pid != 0) kill(pid, ready ? c.sig : SIGKILL);
        run.join();
        ASSERT_TRUE(ready) << "the run never caught the ending signals\n" << r.err;
        ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
        EXPECT_EQ(r.exitCode, 128 + c.sig) << r.err;
        EXPECT_NE(readFile(work.file("d.json")).find("\"scenes\""), std::string::npos);
        EXPECT_EQ(errorLines(r.err), 0) << r.err;
    }
}

// A value the store refused during the run (a full disk) is tried once more at the end; one it
// still refuses is named, and the run exits 1 instead of 0 with the value lost.
TEST(Exits, AValueTheStoreStillRefusesAtTheEndIsNamedAndTheExitIsOne) {
    FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system";
    const std::string prefs = disk.file("p.sqlite");
    // Held open, so that the store's side files are there before the disk fills.
    auto store = engine::PrefStore::open(prefs);
    store->setString("Held", "open");
    // The store empties its log when the disk is full; emptied beforehand, nothing is left to free.
    ASSERT_TRUE(FullDisk::emptyLog(prefs));
    disk.fill();
    const auto r = runProgram(kGame, {"--headless", "--content", kContent, "--prefs", prefs, "--autoplay", "--seconds", "8"});
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const auto end = r.err.find("before the end of the run");
    ASSERT_NE(end, std::string::npos) << r.err;
    const auto line = r.err.rfind('\n', end) + 1;
    EXPECT_NE(r.err.substr(line, r.err.find('\n', line) - line).find("\"User_Level\""), std::string::npos) << r.err;
}

// A signal that comes during boot, before the run's loop starts, is held until it does: the run
// then ends as a quit does (the dump written, 128 + n) instead of dying the default way. The
// timeline given as a FIFO holds the boot where the test knows it is: reading that file.
TEST(Exits, AnEndingSignalDuringBootEndsTheRunOnceItsLoopStarts) {
    struct Case {
        int sig;
        const char* mode;
    };
    // The test writes into a FIFO whose reader may be gone (a run killed by the signal).
    const auto pipeBefore = ::signal(SIGPIPE, SIG_IGN);
    for (const Case c : {Case{SIGTERM, "--headless"}, Case{SIGINT, "--headless"}, Case{SIGHUP, "--offscreen"}}) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + " " + c.mode);
        TempContent work;
        const std::string fifo = work.file("input.json");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        const std::string timeline = R"([{"t": 0.001, "raise": "Events/StartPlaying"}])";
        ProgramResult r;
        std::atomic<bool> gone{false};
        const std::vector<std::string> args =
            gameArgs(work, {c.mode, "--frames", "5", "--input", fifo, "--dump", work.file("d.json")});
        std::thread run([&] {
            r = runProgram(kGame, args);
            gone = true;
        });
        // Opened for writing only once the boot opens it for reading: the boot is held there.
        pid_t pid = 0;
        auto waitUntil = [&](bool open) {
            for (int i = 0; i < 3000 && pid != 0 && !gone && holdsOpen(pid, fifo) != open; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        const bool held = feedFifo(fifo, timeline, gone, [&] {
            // Its open may not have returned yet; it cannot read on before the timeline is written.
            pid = runWith(work.file("d.json"));
            waitUntil(true);
            if (pid != 0) kill(pid, c.sig);
        });
        // The timeline is read once (it may be a pipe): nothing opens it again until the run is over.
        waitUntil(false);
        const bool readAgain = held && feedFifo(fifo, timeline, gone);
        run.join();
        EXPECT_FALSE(readAgain) << "the timeline was opened a second time";
        ASSERT_TRUE(held) << "the boot never read the timeline\n" << r.err;
        ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
        EXPECT_EQ(r.exitCode, 128 + c.sig) << r.err;
        EXPECT_NE(readFile(work.file("d.json")).find("\"scenes\""), std::string::npos);
        EXPECT_EQ(errorLines(r.err), 0) << r.err;
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    }
    ::signal(SIGPIPE, pipeBefore);
}
