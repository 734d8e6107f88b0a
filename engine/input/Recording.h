#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"

namespace engine {

class InputTimeline;

// What a player did in the window, written as an input timeline that `--input` replays headless:
// every frame's step ({"t": s, "step": dt}) so the replay runs the same frames, and each pointer
// change and pause at the time it reached the game. `t` is the unscaled time of the frame the
// entry is applied at, so the timeline releases it on that very frame.
class InputRecording {
public:
    void frame(double frameTime, double step);
    void pointer(double frameTime, const PointerEvent& e);
    void pause(double frameTime, bool paused);
    // Written beside the target and moved over it, so a failed write leaves no partial file.
    void write(const std::string& file) const;
    const nlohmann::json& entries() const { return entries_; }

    // Registers the timeline's "step" entry (checked, replayed by the runner, not by the timeline).
    static void registerCommands();
    // The steps of a timeline, in order; empty when it has none.
    static std::vector<double> steps(const InputTimeline& timeline);

private:
    nlohmann::json entries_ = nlohmann::json::array();
};

}  // namespace engine
