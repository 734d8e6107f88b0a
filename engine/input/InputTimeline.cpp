/*
 * Reads a scripted list of timed pointer events and commands, checks it, and replays it through
 * the input subsystem. Reading bounds the entry count before building the document, and parsing
 * rejects bad entries up front with their place in the file. Attaching hands the entries to a
 * frame source that queues those that are due, in file order. Commands come from a table shared by
 * parsing and replay, so they must be registered before a timeline that names them is parsed.
 */
#include "engine/input/InputTimeline.h"

#include <cmath>
#include <map>
#include <memory>

#include "engine/core/Error.h"
#include "engine/data/FileText.h"
#include "engine/data/JsonText.h"
#include "engine/runtime/Engine.h"

namespace engine {
namespace {
// An ordered map, so error messages list the known actions in the same order whatever the order of
// registration.
std::map<std::string, InputTimeline::Command>& commands() {
    static std::map<std::string, InputTimeline::Command> table;
    return table;
}

// The entries of a JSON list, counted from its text without building them: a file past the bound
// is refused before it costs a document of its size many times over.
std::size_t topLevelEntries(const std::string& text) {
    // Counts the commas at depth 1 and adds one if the list holds anything: [{"t":0},{"t":1}] has
    // one such comma and gives 2, [] gives 0. Malformed text is not refused here; the parser does
    // that.
    std::size_t count = 0, depth = 0;
    bool inString = false, escaped = false, seen = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            // Brackets and commas inside a string must not change the depth or the count.
            continue;
        }
        if (c == '"') inString = true;
        // A stray closing bracket leaves the depth at 0; going below would wrap the unsigned
        // value.
        if (c == '[' || c == '{') ++depth;
        else if (c == ']' || c == '}') depth -= depth > 0 ? 1 : 0;
        if (depth == 1 && c == ',') ++count;
        else if (depth >= 1 && c != ' ' && c != '\n' && c != '\r' && c != '\t' && !(depth == 1 && c == '[')) seen = true;
    }
    return seen ? count + 1 : 0;
}

std::string knownActions() {
    std::string out = "\"pointer\"";
    for (auto& [key, c] : commands()) out += ", \"" + key + "\"";
    return out;
}
}  // namespace

// Registering a key again replaces its command.
void InputTimeline::addCommand(const std::string& key, Command command) { commands()[key] = std::move(command); }
void InputTimeline::clearCommands() { commands().clear(); }

InputTimeline InputTimeline::read(const std::string& file) {
    // The same reader as every content file: duplicate keys, a NUL byte or UTF-16 are refused, and
    // a folder or an unreadable file says so.
    std::string text = readFileText(file, kMaxFileBytes, "an input timeline");
    if (const std::size_t n = topLevelEntries(text); n > kMaxEntries)
        throw Error(file, "", "an input timeline has at most " + std::to_string(kMaxEntries) + " entries; this one has " +
                                  std::to_string(n));
    nlohmann::json doc = parseJsonText(text, file);
    text = std::string();
    return parse(std::move(doc), file);
}

InputTimeline InputTimeline::parse(nlohmann::json doc, const std::string& file) {
    if (!doc.is_array()) throw Error(file, "", "an input timeline is a JSON list of entries");
    // Repeated here because a document can be passed in without going through `read`.
    if (doc.size() > kMaxEntries)
        throw Error(file, "", "an input timeline has at most " + std::to_string(kMaxEntries) + " entries; this one has " +
                                  std::to_string(doc.size()));
    InputTimeline out;
    out.entries_.reserve(doc.size());
    double last = 0;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        auto& e = doc[i];
        const std::string place = "entry " + std::to_string(i) + " (/" + std::to_string(i) + ")";
        if (!e.is_object()) throw Error(file, place, "an entry is an object like {\"t\": 0.5, \"pointer\": \"down\", \"at\": [540, 300]}");
        if (!e.contains("t") || !e["t"].is_number()) throw Error(file, place, "needs a time \"t\" in seconds");
        Entry entry;
        entry.t = e["t"].get<double>();
        entry.place = file + ": " + place;
        if (!std::isfinite(entry.t) || entry.t < 0) throw Error(file, place, "\"t\" must be a time of 0 or more seconds");
        // Equal times are allowed and keep their file order. Replay stops at the first entry not
        // yet due, so it relies on this ordering.
        if (entry.t < last)
            throw Error(file, place, "times go backwards: " + std::to_string(entry.t) + " s comes after " + std::to_string(last) + " s");
        last = entry.t;
        std::vector<std::string> actions;
        for (auto& [key, v] : e.items())
            if (key != "t" && key != "at") actions.push_back(key);
        // Any key besides "t" and "at" counts as an action, so a misspelt or extra key is refused
        // instead of ignored.
        if (actions.size() != 1)
            throw Error(file, place, "an entry has exactly one action, one of " + knownActions());
        entry.command = actions.front();
        if (entry.command == "pointer") {
            const auto& kind = e["pointer"];
            if (kind == "down") entry.pointer.kind = PointerEvent::Kind::Down;
            else if (kind == "move") entry.pointer.kind = PointerEvent::Kind::Move;
            else if (kind == "up") entry.pointer.kind = PointerEvent::Kind::Up;
            else if (kind == "cancel") entry.pointer.kind = PointerEvent::Kind::Cancel;
            else throw Error(file, place, "\"pointer\" is \"down\", \"move\", \"up\" or \"cancel\"");
            // A missing "at" becomes a JSON null, which fails the array test below with the same
            // message.
            const auto& at = e.contains("at") ? e["at"] : nlohmann::json();
            if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number())
                throw Error(file, place, "a pointer entry needs \"at\": [x, y] in screen pixels");
            entry.pointer.position = Vec2(at[0].get<float>(), at[1].get<float>());
            // Tested after narrowing, since a number that is finite as a double may not be as a
            // float.
            if (!std::isfinite(entry.pointer.position.x) || !std::isfinite(entry.pointer.position.y))
                throw Error(file, place, "\"at\" must be finite");
        } else {
            auto it = commands().find(entry.command);
            if (it == commands().end())
                throw Error(file, place, "unknown action \"" + entry.command + "\" (known: " + knownActions() + ")");
            // Must come before the move below, which empties `e`. Bad command data thus stops the
            // load, not the replay.
            if (it->second.check) it->second.check(e, entry.place);
            // Moved, not copied: the document goes when the timeline is built.
            entry.data = std::move(e);
        }
        out.entries_.push_back(std::move(entry));
    }
    return out;
}

// Takes the input's frame source, replacing an earlier one. The timeline is left empty, so
// attaching it again replays nothing.
void InputTimeline::attach(InputSubsystem& input) {
    // The timeline is replayed once: its entries move to the replay rather than being copied.
    auto entries = std::make_shared<std::vector<Entry>>(std::move(entries_));
    entries_.clear();
    // Shared, like the entries, so that copies of the callback advance one position.
    auto next = std::make_shared<std::size_t>(0);
    input.setFrameSource([entries, next](Engine& engine, InputSubsystem& in) {
        // Ten steps of 0.1 add up to 0.9999999999999999; without the tolerance an entry at 1.0
        // would wait one more frame.
        constexpr double kTolerance = 1e-9;  // frame times are sums of steps; forgive their rounding
        const double now = engine.clock().unscaledTime;
        // One long frame releases everything that fell due in it: at 0.52 s, entries at 0.50 and
        // 0.51 both go.
        while (*next < entries->size() && (*entries)[*next].t <= now + kTolerance) {
            const Entry& e = (*entries)[(*next)++];
            if (e.command == "pointer") {
                in.push(e.pointer);
            } else if (auto it = commands().find(e.command); it != commands().end() && it->second.run) {
                // Copies the function and its data, so the queued action does not depend on the
                // table. A command removed since parsing is skipped.
                in.pushAction([run = it->second.run, data = e.data] { run(data); });
            }
        }
    });
}

}  // namespace engine
