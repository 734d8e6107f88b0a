#pragma once

namespace engine {

// While one exists, SIGTERM, SIGINT and SIGHUP do not kill the process: they are noted, and the
// platform's loop ends the run between frames as a quit does. A second one ends the process at
// once, for a run stuck in a frame. The handlers before it come back when it goes. One made inside
// another changes nothing: the game's main holds one from before boot, so that a signal during
// boot ends the run once its loop starts, as a quit does. SIGPIPE is ignored meanwhile: a write to a
// peer that is gone fails with EPIPE, which the writer reports.
class EndSignals {
public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The signal that asked for the end, or 0.
    static int received();
    // What the process exits with after one: 128 + its number, as a shell reports it.
    static int exitCode() { return received() ? 128 + received() : 0; }
};

}  // namespace engine
