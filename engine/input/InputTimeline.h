#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"

namespace engine {

// A scripted run of input, read from a JSON list and replayed through the same queue a window
// feeds. Each entry has a time `t` in seconds of unscaled time and one action:
//   {"t": 0.5, "pointer": "down"|"move"|"up"|"cancel", "at": [x, y]}   screen pixels, origin lower left
//   {"t": 1.0, "<command>": ...}                               a command some module registered
// An entry is released at the start of the first frame whose unscaled time has reached `t`.
class InputTimeline {
public:
    // A timeline file is at most kMaxFileBytes and kMaxEntries entries (over an hour of recorded
    // frames at 60 a second); a larger one is refused, naming the file and the limit, before its
    // entries are built.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;
    static constexpr std::size_t kMaxEntries = 250'000;

    struct Entry {
        double t = 0;
        std::string command;  // "pointer" or a registered command name
        PointerEvent pointer;
        nlohmann::json data;  // the whole entry, for commands (null for a pointer entry)
        std::string place;    // "<file>: entry N"
    };

    // Commands beyond the pointer ("raise" an event asset, "app" pause/resume...). `check` runs
    // when the file is read, so that a bad entry stops the run before its first frame; it throws
    // engine::Error with the place it is given. `run` runs when the entry is released.
    struct Command {
        std::function<void(const nlohmann::json& entry, const std::string& place)> check;
        std::function<void(const nlohmann::json& entry)> run;
    };
    static void addCommand(const std::string& key, Command command);
    static void clearCommands();

    // Throws engine::Error naming the file and the entry for anything it cannot use: a file that
    // does not parse, an entry without a known action, times that go backwards.
    static InputTimeline read(const std::string& file);
    static InputTimeline parse(nlohmann::json doc, const std::string& file);

    const std::vector<Entry>& entries() const { return entries_; }
    // Hooks the timeline onto the engine's input; it replays as frames run. The entries move to
    // the replay (entries() is empty after), so a long timeline is held once.
    void attach(InputSubsystem& input);

private:
    std::vector<Entry> entries_;
};

}  // namespace engine
