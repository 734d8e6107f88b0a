#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/game/PlayLoop.h"

// The game's command line (the play loop turns it into a run: apps/game/main.cpp). Every value is checked here, before anything starts, so that a command
// line the game cannot use exits 2 with one line naming the flag and what it takes.
struct Options {
    bool headless = false;
    std::string content = "content";
    bool contentGiven = false;  // --content was on the command line: it wins over an installed copy
    std::string prefs;
    std::optional<long long> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 60.0;
    std::uint64_t seed = 1;
    std::string platform;
    std::optional<int> language;
    std::string dump;
    std::string now;
    bool release = false;
    bool quiet = false;
    std::string input;
    std::string screen;
    bool advancedHaptics = false;
    bool autoplay = false;
    bool watch = false;        // --watch: content reloaded while the game runs
    std::optional<int> level;  // --level: start there, the stored progress untouched
    // The window and what a run writes besides the dump (apps/game/PlayLoop.h).
    std::string window = "540x960";
    game::loop::PlayOptions play;
    std::vector<std::string> shots;
    std::vector<double> shotTimes;

    // The longest run a command line may ask for, and the step's range: beyond them a run would
    // never end (or end at once having run nothing).
    static constexpr long long kMaxFrames = 100'000'000;
    static constexpr double kMinDt = 1e-6;
    static constexpr double kMaxDt = 60;
    static constexpr int kMaxLevel = 1000000;  // as the store's level numbers
};

// Fills `out` from the command line. Returns -1 when the game should run, else the exit code to
// leave with: 0 after --help, 2 (with one line on standard error) for an unusable command line.
int parseOptions(int argc, const char* const* argv, Options& out);

// "1080x1920" -> width and height in pixels; false for anything else.
bool parseScreen(const std::string& text, int& width, int& height);
