#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/object/Component.h"
#include "engine/runtime/Subsystem.h"

namespace engine {

class AnimationSubsystem;

// Plays one state of its controller at a time, on a single layer (layer 0).
//
// Normalized time is the elapsed time of the state over its length: a state that plays once
// stops at 1 (then takes its transition without a trigger, if it has one); a looping state keeps
// counting, so the whole part is the number of loops done. Triggers stay set until a transition
// uses them or they are reset. The state survives disabling; until something plays a state, the
// animator stands at the start of the controller's entry state.
//
// The animation subsystem advances every enabled animator once per frame, after the components'
// frame updates, so that a trigger set in an update shows in the same frame's state and dump.
class Animator : public Component {
public:
    const Ref<AnimatorController>& controller() const { return controller_; }
    void setController(Ref<AnimatorController> c) { controller_ = std::move(c); }

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    // Jumps to `state` at `normalizedTime` now. Only layer 0 exists; -1 means it too.
    void Play(const std::string& state, int layer = -1, float normalizedTime = 0);
    // Bindable form: plays the state from its start.
    void PlayState(std::string state) { Play(state); }

    // "" while no controller or state is set.
    std::string currentStateName() const;
    float normalizedTime() const { return normalizedTime_; }
    // Playback speed; 0 holds the state at the normalized time last set.
    float getSpeed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    bool isTriggerSet(const std::string& name) const;

    nlohmann::json dumpState() const override;
    ~Animator() override;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    friend class AnimationSubsystem;
    friend void registerAnimationTypes();
    // Moves by one frame of `dt` seconds of game time: a set trigger first, else time and the
    // end of a state that plays once.
    void advance(double dt);
    void enter(int state, float normalizedTime);
    const AnimatorState* state() const;

    Ref<AnimatorController> controller_;
    float speed_ = 1;
    int current_ = -1;
    float normalizedTime_ = 0;
    std::vector<std::string> triggers_;    // sorted, each once
    AnimationSubsystem* clock_ = nullptr;  // the subsystem that advances it, while enabled
    std::size_t listed_ = 0;               // its place in the subsystem's list, while there
};

// Advances every enabled animator once per frame.
class AnimationSubsystem : public Subsystem {
public:
    // An animator still listed when the subsystem goes must not reach it afterwards.
    ~AnimationSubsystem() override;
    std::string name() const override { return "animation"; }
    void update(Engine&) override;
    void add(Animator* a);
    void remove(Animator* a);

private:
    // The enabled ones: an animator leaves the list when it is disabled, which a destroyed one
    // is first. It leaves a hole (null), so that a scene of thousands going costs no search and
    // no shift per animator; the holes are closed in one ordered pass before the next advance.
    void compact();
    std::vector<Animator*> animators_;
    std::size_t holes_ = 0;
};

void registerAnimationTypes();

}  // namespace engine
