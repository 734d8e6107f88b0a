#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

namespace engine {
class Engine;
}

namespace game::loop {

// How the executable plays: which platform, for how long, and what it writes on the way.
struct PlayOptions {
    bool headless = false;
    bool offscreen = false;     // draw through SDL's offscreen driver even with a display
    engine::PixelSize window{540, 960};
    bool fullscreen = false;
    std::optional<long long> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 60.0;     // the step of every frame when frames are not measured
    double maxStep = 0.1;       // a measured frame longer than this counts as this (a stall)
    struct Shot {
        std::string file;
        double at = 0;          // unscaled seconds of game time
    };
    std::vector<Shot> screenshots;
    std::string audioOut;       // WAV file of the run's mixed sound
    std::string record;         // input timeline of what the player did
    // The steps of a timeline being replayed, which set the frames: filled by `boot` as it reads
    // the timeline, once (the file may be a pipe).
    std::shared_ptr<const std::vector<double>> inputSteps;
    std::string frameTimes;     // one line per frame: update + draw + GPU finish, milliseconds
    std::string renderCapture;  // every drawn frame's draw data, for bench/'s bare renderer
    // A content folder to watch: a change that passes the content check rebuilds the run's level
    // from the new content; one that does not is shown (and logged) while the last good content
    // plays on. Frames then keep to the clock also without a window.
    std::string watch;
};

// True when the run draws (a window, or offscreen for screenshots).
bool draws(const PlayOptions& o);

// Picks the platform, hands the engine its GPU device and audio output, and runs the frames.
// `boot` runs once the platform is up (the audio output must be chosen before the engine exists),
// and returns the engine to play, which the run then owns; `finish` runs after the last frame,
// with the engine and the platform still there. Every way out (the end, a quit, a closed window, a
// signal, an error) writes what the store refused during the run, then ends the engine, then the
// platform. Returns the exit code: 0; 1 when a stored value could not be written; 128 + n after
// signal n. Errors (an output that cannot be written, a lost display) throw engine::Error.
int play(const PlayOptions& o, const std::function<std::unique_ptr<engine::Engine>()>& boot,
         const std::function<void(engine::Engine&)>& finish);

}  // namespace game::loop
