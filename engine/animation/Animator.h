#pragma once
#include <string>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/object/Component.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

// Plays one state of its controller at a time, on a single layer (layer 0).
//
// Normalized time is the elapsed time of the state over its length: a state that plays once
// stops at 1 (then takes its transition without a trigger, if it has one); a looping state keeps
// counting, so the whole part is the number of loops done. Triggers stay set until a transition
// uses them or they are reset. The state survives disabling; until something plays a state, the
// animator stands at the start of the controller's entry state.
//
// A big scene advances thousands of these a frame: on a cache line of its own, an animator's
// frame reads one line (its enabled flag, controller, speed, state, time and triggers, packed
// right after the component's own fields).
class alignas(64) Animator : public Component {
public:
    Ref<AnimatorController> controller;
    float speed = 1;  // playback speed; 0 holds the state at the normalized time last set

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    // Jumps to `state` at `normalizedTime` now. Only layer 0 exists; -1 means it too.
    void Play(const std::string& state, int layer = -1, float normalizedTime = 0);
    // Bindable form: plays the state from its start.
    void PlayState(std::string state) { Play(state); }

    // "" while no controller or state is set.
    std::string currentStateName() const;
    float normalizedTime() const { return normalizedTime_; }
    float getSpeed() const { return speed; }
    void setSpeed(float s) { speed = s; }
    bool isTriggerSet(const std::string& name) const;

    // Advances by `dt` seconds of game time: a set trigger first, else time and the end of a
    // state that plays once. The animation subsystem calls it once per frame.
    void advance(double dt);

    nlohmann::json dumpState() const override;
    ~Animator() override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    void enter(int state, float normalizedTime);
    const AnimatorState* state() const;

    int current_ = -1;
    float normalizedTime_ = 0;
    std::vector<std::string> triggers_;  // sorted, each once
};

// Advances every enabled Animator once per frame, after the components' frame updates, so that a
// trigger set in an update shows in the same frame's dump.
class AnimationSubsystem : public Subsystem {
public:
    std::string name() const override { return "animation"; }
    void update(Engine&) override;
    void add(Animator* a);
    void remove(Animator* a);

private:
    // The enabled ones: an animator leaves the list when it is disabled, which a destroyed one
    // is first, so every entry is live.
    std::vector<Animator*> animators_;
};

void registerAnimationTypes();

}  // namespace engine
