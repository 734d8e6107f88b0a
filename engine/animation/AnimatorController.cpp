/*
 * Reads, writes and checks animator controllers, the state machines that animators share. The
 * codecs turn each state and transition from JSON into a struct and check what can be judged from
 * that entry alone. Once the lists are filled, onLoaded checks them against each other: unique
 * names, a known default state and known ends for each transition. Animator::advance relies on
 * these checks when it looks up a transition's target.
 */
#include "engine/animation/AnimatorController.h"

#include <set>

#include "engine/runtime/Engine.h"

namespace engine {

namespace {
// A missing optional key leaves `out` untouched, which is why the callers reset the whole struct
// first.
void readText(std::string& out, const Json& j, const char* key, const LoadContext& c, const std::string& p,
              bool required) {
    if (!j.contains(key)) {
        if (required) c.fail(p, std::string("needs \"") + key + "\"");
        return;
    }
    Codec<std::string>::read(out, j[key], c, p + "/" + key);
}
}  // namespace

void Codec<AnimatorState>::read(AnimatorState& v, const Json& j, const LoadContext& c, const std::string& p) {
    checkKnownKeys(j, c, p, {"name", "length", "loop"});
    v = AnimatorState{};
    readText(v.name, j, "name", c, p, true);
    // "*" is reserved: a transition's `from` could not tell a state of that name from "any state".
    if (v.name.empty() || v.name == AnimatorController::kAnyState) c.fail(p + "/name", "a state needs a name other than \"\" and \"*\"");
    if (j.contains("length")) Codec<float>::read(v.length, j["length"], c, p + "/length");
    // Written as a negation so that NaN is refused as well. Animator::advance divides by this
    // length.
    if (!(v.length > 0)) c.fail(p + "/length", "a state's length is in seconds and must be above 0");
    if (j.contains("loop")) Codec<bool>::read(v.loop, j["loop"], c, p + "/loop");
}

Json Codec<AnimatorState>::write(const AnimatorState& v) {
    return {{"name", v.name}, {"length", v.length}, {"loop", v.loop}};
}

// Only the name is required, since length and loop have defaults (1 second, looping). The ban on
// "" and "*" as names isn't expressed here; read enforces it.
Json Codec<AnimatorState>::schema() {
    return {{"type", "object"},
            {"required", {"name"}},
            {"additionalProperties", false},
            {"properties",
             {{"name", {{"type", "string"}}},
              {"length", {{"type", "number"}, {"exclusiveMinimum", 0}}},
              {"loop", {{"type", "boolean"}}}}}};
}

// State names are taken as they come, since one transition can't see the controller's states;
// onLoaded looks them up.
void Codec<AnimatorTransition>::read(AnimatorTransition& v, const Json& j, const LoadContext& c,
                                     const std::string& p) {
    checkKnownKeys(j, c, p, {"from", "to", "trigger"});
    v = AnimatorTransition{};
    readText(v.from, j, "from", c, p, true);
    readText(v.to, j, "to", c, p, true);
    readText(v.trigger, j, "trigger", c, p, false);
}

Json Codec<AnimatorTransition>::write(const AnimatorTransition& v) {
    Json out = {{"from", v.from}, {"to", v.to}};
    // An empty trigger is left out, and a missing one reads back as empty, so the round trip keeps
    // the value.
    if (!v.trigger.empty()) out["trigger"] = v.trigger;
    return out;
}

Json Codec<AnimatorTransition>::schema() {
    return {{"type", "object"},
            {"required", {"from", "to"}},
            {"additionalProperties", false},
            {"properties", {{"from", {{"type", "string"}}}, {"to", {{"type", "string"}}}, {"trigger", {{"type", "string"}}}}}};
}

// Linear search, first match. Names are compared exactly, including case.
int AnimatorController::find(const std::string& state) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return static_cast<int>(i);
    return -1;
}

// With states idle and run, an empty defaultState gives 0 and "run" gives 1. An unknown name gives
// -1, which onLoaded refuses.
int AnimatorController::entryState() const {
    if (states.empty()) return -1;
    return defaultState.empty() ? 0 : find(defaultState);
}

bool AnimatorController::usesTrigger(const std::string& trigger) const {
    for (auto& t : transitions)
        if (t.trigger == trigger) return true;
    return false;
}

void AnimatorController::onLoaded() {
    // The asset database names files by their place in the content folder; outside an engine
    // (a tool reading one file) the asset path is the best name there is.
    const std::string file = Engine::exists() ? Engine::current().assets().displayFile(path()) : path() + ".json";
    // Throws, so the first problem ends the check and later steps can count on the earlier ones.
    auto fail = [&](const std::string& pointer, const std::string& message) { throw Error(file, pointer, message); };
    if (states.empty()) fail("/fields/states", "a controller needs at least one state");
    std::set<std::string> seen;
    // insert reports false in `second` for a name already seen, so the error points at the later
    // of the two states.
    for (std::size_t i = 0; i < states.size(); ++i)
        if (!seen.insert(states[i].name).second)
            fail("/fields/states/" + std::to_string(i) + "/name", "a second state named \"" + states[i].name + "\"");
    if (!defaultState.empty() && find(defaultState) < 0)
        fail("/fields/defaultState", "no state named \"" + defaultState + "\"");
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const auto& t = transitions[i];
        // JSON pointer to the entry: a bad target in the third transition is reported at
        // /fields/transitions/2/to.
        const std::string at = "/fields/transitions/" + std::to_string(i);
        if (t.from != kAnyState && find(t.from) < 0) fail(at + "/from", "no state named \"" + t.from + "\"");
        if (find(t.to) < 0) fail(at + "/to", "no state named \"" + t.to + "\"");
        if (t.trigger.empty() && t.from == kAnyState)
            fail(at, "a transition from any state needs a trigger, or it would fire at the end of every state");
    }
}

}  // namespace engine
