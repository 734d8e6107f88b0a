/*
 * Turns the command line into an Options value in two passes. The parser first writes flags and
 * plain texts straight into the caller's Options, but keeps numbers and screenshot times as local
 * strings. A second pass converts those strings, tests their ranges and stores them, and also
 * tests the texts already stored, such as the platform and window size. The second pass signals a
 * refusal by throwing, and the entry point turns that, like a parser error, into one line on
 * standard error and exit code 2. After a refusal the Options may be partly filled.
 */
#include "apps/game/Options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/DateTime.h"

namespace {

// A command line the game cannot use: the flag and what it takes, reported by parseOptions.
struct Unusable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole text must be the number. from_chars skips no leading space and takes no plus sign, and
// it reads a minus only for signed types, so "-1" is refused for the unsigned seed instead of
// wrapping round.
template <class T>
std::optional<T> wholeNumber(const std::string& text) {
    T v{};
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    // A value too large for T sets ec, while trailing text leaves `at` short of the end: "12x"
    // stops at the x.
    if (ec != std::errc() || at != end || text.empty()) return std::nullopt;
    return v;
}

// A finite decimal number, the whole text of it ("nan", "inf", "1e999" and "2s" are not).
std::optional<double> finiteNumber(const std::string& text) {
    // strtod skips leading white space by itself, so " 2" has to be turned away before the call.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // "2s" leaves `end` on the s; "1e999" is read to its end but overflows to infinity, which only
    // isfinite catches.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Short form for messages: %g writes 60 as "60" and 1e-6 as "1e-06", where std::to_string would
// pad 60 to "60.000000".
std::string shown(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// An empty text means the flag was not given and leaves the default in `o`. The first bad value
// throws, so later ones are neither tested nor stored.
void check(Options& o, const std::string& frames, const std::string& seconds, const std::string& dt,
           const std::string& seed, const std::string& language, const std::string& level,
           const std::vector<std::string>& at) {
    if (!frames.empty()) {
        const auto v = wholeNumber<long long>(frames);
        if (!v || *v < 0 || *v > Options::kMaxFrames)
            throw Unusable("--frames: takes a whole number of frames from 0 to " + std::to_string(Options::kMaxFrames) +
                           ", got \"" + frames + "\"");
        o.frames = *v;
    }
    // Has to come before --seconds and --at: both divide by o.dt to count frames, and would
    // otherwise be measured against the default step. The lower bound also keeps that divisor
    // above zero.
    if (!dt.empty()) {
        const auto v = finiteNumber(dt);
        if (!v || *v < Options::kMinDt || *v > Options::kMaxDt)
            throw Unusable("--dt: takes a frame step in seconds from " + shown(Options::kMinDt) + " to " +
                           shown(Options::kMaxDt) + ", got \"" + dt + "\"");
        o.dt = *v;
    }
    if (!seconds.empty()) {
        const auto v = finiteNumber(seconds);
        if (!v || *v < 0)
            throw Unusable("--seconds: takes a finite number of seconds, 0 or more, got \"" + seconds + "\"");
        // The limit is on frames, not seconds: 200 s at a step of 0.000001 is 200000000 frames and
        // is refused, while at the default 1/60 it is 12000 and passes.
        if (*v / o.dt > static_cast<double>(Options::kMaxFrames))
            throw Unusable("--seconds: " + seconds + " s at a step of " + shown(o.dt) + " s is more than " +
                           std::to_string(Options::kMaxFrames) + " frames");
        o.seconds = *v;
    }
    if (!seed.empty()) {
        const auto v = wholeNumber<std::uint64_t>(seed);
        if (!v) throw Unusable("--seed: takes a whole number from 0 to 18446744073709551615, got \"" + seed + "\"");
        o.seed = *v;
    }
    if (!language.empty()) {
        const auto v = wholeNumber<int>(language);
        if (!v || *v < 0) throw Unusable("--language: takes a device language number (10 is English), got \"" + language + "\"");
        o.language = *v;
    }
    if (!level.empty()) {
        const auto v = wholeNumber<int>(level);
        if (!v || *v < 1 || *v > Options::kMaxLevel)
            throw Unusable("--level: takes a level number from 1 to " + std::to_string(Options::kMaxLevel) + ", got \"" +
                           level + "\"");
        o.level = *v;
    }
    // Only the validity of the name matters here: the parsed value is dropped and o.platform stays
    // a text.
    engine::RuntimePlatform platform{};
    if (!o.platform.empty() && !engine::parsePlatform(o.platform, platform))
        throw Unusable("--platform: takes desktop, android, iphone, webgl or editor, got \"" + o.platform + "\"");
    // The sizes are scratch values, since `o` keeps both texts. An empty --screen is skipped as
    // not given, but --window has a default, so it is tested on every run and an empty one is
    // refused.
    int w = 0, h = 0;
    if (!o.screen.empty() && !parseScreen(o.screen, w, h))
        throw Unusable("--screen: takes a size in pixels like 1080x1920 (each side 1 to 16384), got \"" + o.screen + "\"");
    if (!parseScreen(o.window, w, h))
        throw Unusable("--window: takes a size in pixels like 540x960 (each side 1 to 16384), got \"" + o.window + "\"");
    // Times are appended in the order the parser collected them, so a time's index in shotTimes is
    // its index among the --at values.
    for (const std::string& t : at) {
        const auto v = finiteNumber(t);
        if (!v || *v < 0 || *v / o.dt > static_cast<double>(Options::kMaxFrames))
            throw Unusable("--at: takes a game time in seconds, 0 or more and within " +
                           std::to_string(Options::kMaxFrames) + " frames, got \"" + t + "\"");
        o.shotTimes.push_back(*v);
    }
    // Compares the counts only: two --screenshot with one --at is refused, and so is an --at on
    // its own.
    if (o.shots.size() != o.shotTimes.size())
        throw Unusable("--screenshot: takes a PNG file, each with its time given by an --at (" +
                       std::to_string(o.shots.size()) + " screenshots, " + std::to_string(o.shotTimes.size()) + " times)");
    if (!o.now.empty() && !engine::WallClock::parseIso(o.now))
        throw Unusable("--now: takes a date and time like 2026-01-02T03:04:05, got \"" + o.now + "\"");
}

}  // namespace

// Works on local copies, so width and height keep their old values when the text is refused.
bool parseScreen(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, rest = 0;
    // Exactly three conversions means number, letter, number and nothing more: "1080x1920p" also
    // fills `rest` and gives 4, "1080x" gives 2.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X')) return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

int parseOptions(int argc, const char* const* argv, Options& o) {
    CLI::App cli{"The game, in a window; --headless runs it without window or sound."};
    // Numbers are read as text and checked below, so that every refusal names the flag, the range
    // and what was given, in one line.
    std::string frames, seconds, dt, seed, language, level;
    std::vector<std::string> at;
    cli.add_flag("--headless", o.headless, "Run without window or sound");
    auto* content = cli.add_option("--content", o.content,
                                   "Content folder (default: the installed game's, else ./content)");
    cli.add_option("--prefs", o.prefs, "Preference store file (default: in the user's data folder)");
    // Kept so that --seconds can exclude it: giving both is a parse error, so at most one of them
    // sets the run's length.
    auto* framesOption = cli.add_option("--frames", frames, "Frames to run (0 to 100000000)");
    cli.add_option("--seconds", seconds, "Seconds of unscaled time to run")->excludes(framesOption);
    cli.add_option("--dt", dt, "Frame step in seconds (0.000001 to 60; default 1/60)");
    cli.add_option("--seed", seed, "Seed of the shared random generator (default 1)");
    cli.add_option("--platform", o.platform, "Platform to report: desktop, android, iphone, webgl, editor");
    cli.add_option("--language", language, "Device language number");
    cli.add_option("--dump", o.dump, "Write the run's dump (JSON) to this file at the end");
    cli.add_option("--now", o.now, "Fix the wall clock, e.g. 2026-01-02T03:04:05");
    cli.add_flag("--release", o.release, "Behave as a release build (unforced log messages are dropped)");
    cli.add_flag("--quiet", o.quiet, "Do not echo log lines to standard error");
    // A scripted timeline cannot be combined with --autoplay or --watch, which both exclude this
    // option; those two may be given together.
    auto* input = cli.add_option("--input", o.input, "Replay a scripted input timeline (JSON) through the input path");
    cli.add_flag("--autoplay", o.autoplay, "Play by itself through the pointer, level after level")->excludes(input);
    cli.add_flag("--watch", o.watch, "Rebuild the level when a content file changes; show what the check refuses")
        ->excludes(input);
    cli.add_option("--level", level, "Start at this level; progress is kept in memory, the stored level untouched");
    cli.add_option("--screen", o.screen, "Screen size in pixels, WIDTHxHEIGHT (default 1080x1920)");
    cli.add_flag("--advanced-haptics", o.advancedHaptics, "The Android device meets the advanced-haptics requirements");
    cli.add_option("--window", o.window, "Window size in pixels, WIDTHxHEIGHT")->capture_default_str();
    cli.add_flag("--fullscreen", o.play.fullscreen, "Fill the screen");
    cli.add_flag("--offscreen", o.play.offscreen, "Draw without a window (SDL's offscreen driver), fixed steps");
    cli.add_option("--screenshot", o.shots, "Write the drawn frame to this PNG file at the time --at gives (repeatable)");
    cli.add_option("--at", at, "Game time in seconds of the matching --screenshot");
    cli.add_option("--audio-out", o.play.audioOut, "Write the run's mixed sound to this WAV file");
    cli.add_option("--record", o.play.record, "Write what the player did as an input timeline --input replays");
    cli.add_option("--frame-times", o.play.frameTimes, "Write each frame's update+draw+GPU time (ms) and draw calls");
    cli.add_option("--render-capture", o.play.renderCapture, "Write every drawn frame's draw data (for bench/render.sh)");
    // A start with no arguments at all, not even the program's name (execve allows it), is read as
    // one with the name only: the parser would take the missing name from a null pointer.
    const char* const nameOnly[] = {"game", nullptr};
    if (argc < 1 || !argv || !argv[0]) {
        argc = 1;
        argv = nameOnly;
    }
    try {
        cli.parse(argc, argv);
        // Asked of the parser because the value cannot tell: "--content content" leaves the same
        // text as the default.
        o.contentGiven = content->count() > 0;
        // Runs after the parse, which fills the strings, and inside the try, so that an Unusable
        // ends in the handler below.
        check(o, frames, seconds, dt, seed, language, level, at);
    } catch (const CLI::Success& e) {  // --help
        // Must stay ahead of the next handler: CLI::Success derives from ParseError, so --help
        // would otherwise be reported as an error with code 2.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    } catch (const Unusable& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    return -1;
}
