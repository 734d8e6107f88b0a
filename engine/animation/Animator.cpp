/*
 * Runs the state machine of each enabled animator. Scripts set triggers or play a state; once per
 * frame AnimationSubsystem::update calls advance, which either takes one transition or moves the
 * normalized time on. The controller asset is only read here, and each animator keeps its own
 * state index, time and sorted triggers. Animators and the subsystem hold plain pointers to each
 * other (clock_ and the list), so both destructors and both enable hooks have to keep the two
 * sides in step.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <memory>

#include "engine/animation/Figure.h"
#include "engine/core/Log.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"

namespace engine {

namespace {
// Null when no engine exists; an animator enabled then stays unlisted and is not advanced.
AnimationSubsystem* animation() {
    return Engine::exists() ? Engine::current().subsystem<AnimationSubsystem>() : nullptr;
}
}  // namespace

// Without a controller the trigger is dropped. A name the controller doesn't use is reported but
// still stored, and stays until it is reset.
void Animator::SetTrigger(const std::string& name) {
    AnimatorController* c = controller_.get();
    if (!c) {
        Log::warning("Animator " + object().path() + ": trigger \"" + name + "\" set with no controller");
        return;
    }
    if (!c->usesTrigger(name))
        Log::warning("Animator " + object().path() + ": controller \"" + c->path() + "\" has no trigger \"" + name + "\"");
    // Keeps the list sorted and free of duplicates, as the binary searches need: with "jump" and
    // "run" set, "land" goes between them, and a second "run" changes nothing.
    const auto at = std::lower_bound(triggers_.begin(), triggers_.end(), name);
    if (at == triggers_.end() || *at != name) triggers_.insert(at, name);
}

void Animator::ResetTrigger(const std::string& name) {
    const auto at = std::lower_bound(triggers_.begin(), triggers_.end(), name);
    if (at != triggers_.end() && *at == name) triggers_.erase(at);
}

bool Animator::isTriggerSet(const std::string& name) const {
    return std::binary_search(triggers_.begin(), triggers_.end(), name);
}

// Takes effect at once, without a transition. Playing the current state again restarts it, and
// triggers already set stay set.
void Animator::Play(const std::string& name, int layer, float normalizedTime) {
    AnimatorController* c = controller_.get();
    if (layer != -1 && layer != 0) {
        Log::warning("Animator " + object().path() + ": no layer " + std::to_string(layer) + " to play \"" + name + "\" on");
        return;
    }
    // A missing controller gives -1 too, so both failures share one warning and leave the current
    // state as it was.
    const int index = c ? c->find(name) : -1;
    if (index < 0) {
        Log::warning("Animator " + object().path() + ": no state \"" + name + "\" to play" +
                     (c ? " in \"" + c->path() + "\"" : std::string(" (no controller)")));
        return;
    }
    enter(index, normalizedTime);
}

std::string Animator::currentStateName() const {
    const AnimatorState* s = state();
    return s ? s->name : std::string();
}

const AnimatorState* Animator::state() const {
    AnimatorController* c = controller_.get();
    if (!c) return nullptr;
    // Until something plays a state, the animator stands in the controller's entry state.
    const int index = current_ >= 0 ? current_ : c->entryState();
    // current_ outlives a call to setController, so it is checked against the list of the
    // controller in use now. The result points into that list and is good only while the list is
    // unchanged.
    if (index < 0 || index >= static_cast<int>(c->states.size())) return nullptr;
    return &c->states[static_cast<std::size_t>(index)];
}

void Animator::enter(int index, float normalizedTime) {
    current_ = index;
    normalizedTime_ = normalizedTime;
}

// A frame either takes a triggered transition or adds time, not both: the state entered by a
// trigger starts at 0 and counts from the next frame.
void Animator::advance(double dt) {
    AnimatorController* c = controller_.get();
    const AnimatorState* s = state();
    if (!c || !s) return;
    if (current_ < 0) current_ = c->entryState();
    // One transition per frame, in list order, as designers read the list.
    if (!triggers_.empty())
        for (auto& t : c->transitions) {
            // Transitions without a trigger are left for the end of the state, below.
            if (t.trigger.empty() || !std::binary_search(triggers_.begin(), triggers_.end(), t.trigger)) continue;
            // "*" matches the current state as well, so such a transition can restart the state it
            // is in.
            if (t.from != AnimatorController::kAnyState && t.from != s->name) continue;
            // Uses up this trigger alone; others that are set wait for a later frame.
            ResetTrigger(t.trigger);
            enter(c->find(t.to), 0);
            return;
        }
    // With dt 0.1, speed 2 and length 4 this adds 0.05. The codec refuses lengths not above 0,
    // which keeps the division finite.
    normalizedTime_ += static_cast<float>(dt * speed_ / s->length);
    if (s->loop) return;
    // A negative speed runs a state that plays once back to its start and holds it there.
    if (normalizedTime_ < 0) normalizedTime_ = 0;
    if (normalizedTime_ < 1) return;
    // Time past the end is dropped: 0.95 + 0.1 becomes 1, and a following state starts at 0, not
    // 0.05. With no transition to take, the state stays at 1.
    normalizedTime_ = 1;
    for (auto& t : c->transitions)
        if (t.trigger.empty() && t.from == s->name) {
            enter(c->find(t.to), 0);
            return;
        }
}

nlohmann::json Animator::dumpState() const {
    nlohmann::json out = {{"state", currentStateName()}, {"normalizedTime", normalizedTime_}};
    if (speed_ != 1) out["speed"] = speed_;
    if (!triggers_.empty()) out["triggers"] = nlohmann::json(triggers_);
    return out;
}

// The engine disables a component before it frees it; one freed some other way must not stay in
// the subsystem's list of plain pointers.
Animator::~Animator() {
    if (clock_) clock_->remove(this);
}

void Animator::onEnabled() {
    if (auto* a = animation()) a->add(this);
}

void Animator::onDisabled() {
    if (clock_) clock_->remove(this);
}

// Clearing clock_ makes a later disable or destruction of the animator skip its call to remove.
// Null entries are holes not yet closed.
AnimationSubsystem::~AnimationSubsystem() {
    for (Animator* a : animators_)
        if (a) a->clock_ = nullptr;
}

// Adding twice is harmless, and an animator listed by another subsystem leaves that one first, so
// it is never advanced by two.
void AnimationSubsystem::add(Animator* a) {
    if (a->clock_ == this) return;
    if (a->clock_) a->clock_->remove(a);
    a->listed_ = animators_.size();
    animators_.push_back(a);
    a->clock_ = this;
}

void AnimationSubsystem::remove(Animator* a) {
    // listed_ is trusted only if the entry there really is this animator; otherwise the call does
    // nothing.
    if (a->clock_ != this || a->listed_ >= animators_.size() || animators_[a->listed_] != a) return;
    animators_[a->listed_] = nullptr;
    ++holes_;
    a->clock_ = nullptr;
}

// Closes holes in place and keeps the order: [A, null, B, C] becomes [A, B, C], with B's place now
// 1 and C's 2. The write position never passes the read position, so no unread entry is
// overwritten.
void AnimationSubsystem::compact() {
    if (holes_ == 0) return;
    std::size_t to = 0;
    for (Animator* a : animators_)
        if (a) {
            a->listed_ = to;
            animators_[to++] = a;
        }
    animators_.resize(to);
    holes_ = 0;
}

void AnimationSubsystem::update(Engine&) {
    // Has to come before the loop, which calls advance without a null check.
    compact();
    const double dt = Time::deltaTime();
    // Advancing calls no hook, so nothing joins or leaves the list meanwhile.
    for (Animator* a : animators_) a->advance(dt);
}

void registerAnimationTypes() {
    reflect<AnimatorController>("AnimatorController")
        .base<Asset>()
        .field("states", &AnimatorController::states)
        .tooltip("The states: name, length in seconds, loop.")
        .field("transitions", &AnimatorController::transitions)
        .tooltip("Moves between states: from (a state or \"*\" for any), to, and the trigger that fires it; "
                 "without a trigger, it fires when a state that plays once ends.")
        .field("defaultState", &AnimatorController::defaultState)
        .tooltip("The state an animator starts in; empty: the first state.");
    // Play is bound to PlayState, which takes just the state's name and so starts it at normalized
    // time 0.
    reflect<Animator>("Animator")
        .base<Component>()
        .field("controller", &Animator::controller_)
        .tooltip("The AnimatorController asset this animator plays.")
        .field("speed", &Animator::speed_)
        .tooltip("Playback speed; 1 is the states' own pace, 0 holds the pose.")
        .method("SetTrigger", &Animator::SetTrigger)
        .method("ResetTrigger", &Animator::ResetTrigger)
        .method("Play", &Animator::PlayState)
        .method("setSpeed", &Animator::setSpeed);
    registerFigureTypes();
    Subsystems::add("animation", 0, [] { return std::make_unique<AnimationSubsystem>(); });
}

}  // namespace engine
