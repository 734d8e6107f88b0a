// The documented exit codes: whatever command line the game or the tools cannot use exits 2 with
// one line that names the flag and what it takes, before anything runs.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {
// TEST_BIN_DIR must be a string literal, because it is joined to the file name as adjacent
// literals at compile time.
const std::string kGame = TEST_BIN_DIR "/game";
const std::string kTools = TEST_BIN_DIR "/game-tools";

// One row: the arguments that make the command line unusable, and the text that must turn up. The
// text is searched for as a substring, so a row can quote just the part it cares about.
struct Refused {
    std::vector<std::string> args;
    std::string says;  // a part of the one line on standard error
};
}  // namespace

TEST(CommandLine, EveryUnusableGameCommandLineExitsTwoWithOneLineNamingTheFlag) {
    // Some rows are refused for their size, not their spelling. 99999999999 is a well-formed
    // number too big for 32 bits, and 99999999999999999999 is too big even for 64. A step of
    // 0.000001 over 1000 seconds is fine in each half but comes to 1000000000 frames, ten times
    // the limit.
    const Refused cases[] = {
        {{"--language", "xx"}, "--language: takes a device language number"},
        {{"--language", "99999999999"}, "--language: takes a device language number"},
        {{"--frames", "abc"}, "--frames: takes a whole number of frames from 0 to 100000000, got \"abc\""},
        {{"--frames", "99999999999999999999"}, "--frames: takes a whole number"},
        {{"--frames", "-1"}, "--frames: takes a whole number"},
        {{"--dt", "0"}, "--dt: takes a frame step in seconds"},
        {{"--dt", "nan", "--frames", "10"}, "--dt: takes a frame step in seconds"},
        {{"--dt", "1e300"}, "--dt: takes a frame step"},
        {{"--dt", "inf"}, "--dt: takes a frame step"},
        {{"--seconds", "nan"}, "--seconds: takes a finite number of seconds"},
        {{"--seconds", "1e300"}, "--seconds: 1e300 s at a step of 0.0166667 s is more than 100000000 frames"},
        {{"--dt", "1e-300", "--seconds", "1"}, "--dt: takes a frame step"},
        {{"--dt", "0.000001", "--seconds", "1000"}, "is more than 100000000 frames"},
        {{"--frames", "1", "--seconds", "1"}, "--frames excludes --seconds"},
        {{"--no-such-flag"}, "--no-such-flag"},
        {{"--seed", "x"}, "--seed: takes a whole number"},
        {{"--screen", "10y10"}, "--screen: takes a size in pixels like 1080x1920"},
        {{"--platform", "ps5"}, "--platform: takes desktop, android, iphone, webgl or editor, got \"ps5\""},
        {{"--now", "yesterday"}, "--now: takes a date and time like 2026-01-02T03:04:05"},
        {{"--frames"}, "--frames"},
        {{"--window", "wide"}, "--window: takes a size in pixels like 540x960"},
        {{"--screenshot", "a.png", "--at", "nan"}, "--at: takes a game time in seconds"},
        {{"--screenshot", "a.png"}, "--screenshot: takes a PNG file, each with its time given by an --at"},
    };
    for (const Refused& c : cases) {
        // The content path is meant not to exist, so a row passes only when the flag is refused
        // before the run has anything to say about the content.
        std::vector<std::string> args = {"--headless", "--content", "/nonexistent", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = runProgram(kGame, args);
        // The loop sets no trace, so the row's arguments are joined here to tell a failure message
        // which row it belongs to.
        std::string shown;
        for (auto& a : c.args) shown += a + " ";
        // A process ended by a signal has no exit code to judge, so this stops the test at that
        // row. The checks below let the remaining rows run.
        ASSERT_TRUE(r.exited) << shown << "ended by signal " << r.signal;
        EXPECT_EQ(r.exitCode, 2) << shown << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << r.err;
        // Exactly one newline: a usage text printed after the message, or a message without its
        // line end, fails the row.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    }
}

// Checks the exit code and the message but, unlike the game's test, not the number of lines.
TEST(CommandLine, GameToolsUsesTheSameCodes) {
    const Refused cases[] = {
        {{}, "A subcommand is required"},
        {{"no-such-command"}, "no-such-command"},
        {{"check", "--bogus"}, "--bogus"},
        {{"preview", "Screens/StartLevelPanel", "--screen", "10y10"}, "--screen: takes a size in pixels like 1080x1920"},
    };
    for (const Refused& c : cases) {
        // The row is the whole command line here, with no shared arguments put in front; the first
        // row therefore starts the tools with none at all.
        const auto r = runProgram(kTools, c.args);
        std::string shown;
        for (auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.exitCode, 2) << shown << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << r.err;
    }
}
