#pragma once
#include <string>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"

namespace engine {

// One state of a controller: a clip of `length` seconds that plays once or loops.
struct AnimatorState {
    std::string name;
    float length = 1;  // seconds at speed 1; must be above 0
    bool loop = true;
};

// A move from `from` (a state, or "*" for any state) to `to`. With a trigger it fires once the
// trigger is set; without one it fires when a state that plays once reaches its end.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::string trigger;
};

// A state machine, shared by every Animator that names it.
class AnimatorController : public Asset {
public:
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state

    static constexpr const char* kAnyState = "*";

    // Index into `states`, or -1.
    int find(const std::string& state) const;
    int entryState() const;
    bool usesTrigger(const std::string& trigger) const;

    // Names must be unique, lengths above 0, and every transition must name known states.
    void onLoaded() override;
};

template <>
struct Codec<AnimatorState> {
    static void read(AnimatorState& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const AnimatorState& v);
    static Json schema();
};

template <>
struct Codec<AnimatorTransition> {
    static void read(AnimatorTransition& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const AnimatorTransition& v);
    static Json schema();
};

}  // namespace engine
