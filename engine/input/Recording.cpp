/*
 * Collects frame steps, pointer changes and pauses as JSON objects in one array, in call order,
 * and writes them as a timeline. For replay, registerCommands makes the timeline accept "step"
 * entries and steps pulls their values out.
 */
#include "engine/input/Recording.h"


#include "engine/core/Error.h"
#include "engine/core/OutputFile.h"
#include "engine/input/InputTimeline.h"

namespace engine {

void InputRecording::frame(double t, double step) { entries_.push_back({{"t", t}, {"step", step}}); }

void InputRecording::pointer(double t, const PointerEvent& e) {
    entries_.push_back({{"t", t}, {"pointer", pointerKindName(e.kind)}, {"at", {e.position.x, e.position.y}}});
}

void InputRecording::pause(double t, bool paused) { entries_.push_back({{"t", t}, {"app", paused ? "pause" : "resume"}}); }

void InputRecording::write(const std::string& file) const {
    OutputFile out(file, "the recording");
    std::ostream& o = out.stream();
    o << "[\n";
    // One entry to a line, with no comma after the last; an empty recording still gives a valid
    // empty array.
    for (std::size_t i = 0; i < entries_.size(); ++i) o << "  " << entries_[i].dump() << (i + 1 < entries_.size() ? ",\n" : "\n");
    o << "]\n";
    out.commit();
}

void InputRecording::registerCommands() {
    InputTimeline::addCommand("step", {[](const nlohmann::json& entry, const std::string& place) {
                                           const auto& v = entry["step"];
                                           // The type is tested first because get<double> throws
                                           // its own error on a non-number; 0 is refused and 10
                                           // still passes.
                                           if (!v.is_number() || v.get<double>() <= 0 || v.get<double>() > 10)
                                               throw Error(place, "", "\"step\" is a frame step in seconds, got " + v.dump());
                                       },
                                       [](const nlohmann::json&) {}});
}

// Call it before attach, which moves the entries out of the timeline.
std::vector<double> InputRecording::steps(const InputTimeline& timeline) {
    std::vector<double> out;
    for (const auto& e : timeline.entries())
        if (e.command == "step") out.push_back(e.data["step"].get<double>());
    return out;
}

}  // namespace engine
