#pragma once
#include <cstdint>
#include <string>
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
// An animator moves on once per frame, after the components' frame updates, as if it were
// advanced then; but it does the work when it is next looked at or told something (its state
// read, a trigger set, a state played, the speed changed, disabled), step by step with each
// frame's own time, so that the result is the one an advance every frame gives, to the bit. A
// big scene holds thousands that nothing reads on most frames (off screen, or headless); those
// cost their frames only when asked, or in the subsystem's round that brings every one up to date
// about once a second.
class Animator : public Component {
public:
    const Ref<AnimatorController>& controller() const { return controller_; }
    void setController(Ref<AnimatorController> c);

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    // Jumps to `state` at `normalizedTime` now. Only layer 0 exists; -1 means it too.
    void Play(const std::string& state, int layer = -1, float normalizedTime = 0);
    // Bindable form: plays the state from its start.
    void PlayState(std::string state) { Play(state); }

    // "" while no controller or state is set.
    std::string currentStateName() const;
    float normalizedTime() const;
    // Playback speed; 0 holds the state at the normalized time last set.
    float getSpeed() const { return speed_; }
    void setSpeed(float s);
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
    void advance(double dt) const;
    // Takes every frame the subsystem has run since this animator last did.
    void catchUp() const;
    void enter(int state, float normalizedTime) const;
    const AnimatorState* state() const;

    Ref<AnimatorController> controller_;
    float speed_ = 1;
    // Brought up to date when read: see catchUp.
    mutable int current_ = -1;
    mutable float normalizedTime_ = 0;
    mutable std::vector<std::string> triggers_;  // sorted, each once
    mutable std::uint64_t seen_ = 0;              // the subsystem's frames taken so far
    AnimationSubsystem* clock_ = nullptr;         // while enabled
    std::size_t listed_ = 0;                      // its place in the subsystem's list, while there
};

// Keeps the frames' times for the enabled animators, and brings a share of them up to date each
// frame so that every one is taken through its frames at least once a round of kRound frames;
// no animator is ever more than two rounds behind, and no frame's time is kept longer.
class AnimationSubsystem : public Subsystem {
public:
    static constexpr std::size_t kRound = 64;
    // An animator still listed when the subsystem goes must not reach it afterwards.
    ~AnimationSubsystem() override;
    std::string name() const override { return "animation"; }
    void update(Engine&) override;
    void add(Animator* a);
    void remove(Animator* a);
    std::uint64_t frames() const { return frames_; }
    // The time of frame `frame` (counted from 0), which an animator behind needs.
    double step(std::uint64_t frame) const { return steps_[static_cast<std::size_t>(frame - firstStep_)]; }
    std::uint64_t firstStep() const { return firstStep_; }
    std::size_t keptSteps() const { return steps_.size(); }

private:
    // The enabled ones: an animator leaves the list when it is disabled, which a destroyed one
    // is first. It leaves a hole (null), so that a scene of thousands going costs no search and
    // no shift per animator; the holes are closed in one ordered pass before the next round.
    void compact();
    std::vector<Animator*> animators_;
    std::size_t holes_ = 0;
    std::size_t holesBeforeCursor_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<double> steps_;          // the times of frames firstStep_ on
    std::uint64_t firstStep_ = 0;
    std::uint64_t roundStart_ = 0;
    std::size_t cursor_ = 0;             // where this round has got to in animators_
};

void registerAnimationTypes();

}  // namespace engine
