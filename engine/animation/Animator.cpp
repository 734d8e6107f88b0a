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
AnimationSubsystem* animation() {
    return Engine::exists() ? Engine::current().subsystem<AnimationSubsystem>() : nullptr;
}
}  // namespace

void Animator::SetTrigger(const std::string& name) {
    catchUp();
    AnimatorController* c = controller_.get();
    if (!c) {
        Log::warning("Animator " + object().path() + ": trigger \"" + name + "\" set with no controller");
        return;
    }
    if (!c->usesTrigger(name))
        Log::warning("Animator " + object().path() + ": controller \"" + c->path() + "\" has no trigger \"" + name + "\"");
    const auto at = std::lower_bound(triggers_.begin(), triggers_.end(), name);
    if (at == triggers_.end() || *at != name) triggers_.insert(at, name);
}

void Animator::ResetTrigger(const std::string& name) {
    catchUp();
    const auto at = std::lower_bound(triggers_.begin(), triggers_.end(), name);
    if (at != triggers_.end() && *at == name) triggers_.erase(at);
}

bool Animator::isTriggerSet(const std::string& name) const {
    catchUp();
    return std::binary_search(triggers_.begin(), triggers_.end(), name);
}

void Animator::Play(const std::string& name, int layer, float normalizedTime) {
    catchUp();
    AnimatorController* c = controller_.get();
    if (layer != -1 && layer != 0) {
        Log::warning("Animator " + object().path() + ": no layer " + std::to_string(layer) + " to play \"" + name + "\" on");
        return;
    }
    const int index = c ? c->find(name) : -1;
    if (index < 0) {
        Log::warning("Animator " + object().path() + ": no state \"" + name + "\" to play" +
                     (c ? " in \"" + c->path() + "\"" : std::string(" (no controller)")));
        return;
    }
    enter(index, normalizedTime);
}

std::string Animator::currentStateName() const {
    catchUp();
    const AnimatorState* s = state();
    return s ? s->name : std::string();
}

const AnimatorState* Animator::state() const {
    AnimatorController* c = controller_.get();
    if (!c) return nullptr;
    // Until something plays a state, the animator stands in the controller's entry state.
    const int index = current_ >= 0 ? current_ : c->entryState();
    if (index < 0 || index >= static_cast<int>(c->states.size())) return nullptr;
    return &c->states[static_cast<std::size_t>(index)];
}

float Animator::normalizedTime() const {
    catchUp();
    return normalizedTime_;
}

void Animator::setController(Ref<AnimatorController> c) {
    catchUp();
    controller_ = std::move(c);
}

void Animator::setSpeed(float s) {
    catchUp();
    speed_ = s;
}

void Animator::enter(int index, float normalizedTime) const {
    current_ = index;
    normalizedTime_ = normalizedTime;
}

void Animator::advance(double dt) const {
    AnimatorController* c = controller_.get();
    const AnimatorState* s = state();
    if (!c || !s) return;
    if (current_ < 0) current_ = c->entryState();
    // One transition per frame, in list order, as designers read the list.
    if (!triggers_.empty())
        for (auto& t : c->transitions) {
            if (t.trigger.empty() || !std::binary_search(triggers_.begin(), triggers_.end(), t.trigger)) continue;
            if (t.from != AnimatorController::kAnyState && t.from != s->name) continue;
            // As ResetTrigger does, without catching up: this is the catching up.
            triggers_.erase(std::lower_bound(triggers_.begin(), triggers_.end(), t.trigger));
            enter(c->find(t.to), 0);
            return;
        }
    normalizedTime_ += static_cast<float>(dt * speed_ / s->length);
    if (s->loop) return;
    if (normalizedTime_ < 0) normalizedTime_ = 0;
    if (normalizedTime_ < 1) return;
    normalizedTime_ = 1;
    for (auto& t : c->transitions)
        if (t.trigger.empty() && t.from == s->name) {
            enter(c->find(t.to), 0);
            return;
        }
}

void Animator::catchUp() const {
    if (!clock_) return;
    const std::uint64_t now = clock_->frames();
    if (seen_ < clock_->firstStep()) {
        // Cannot happen while the subsystem's rounds reach every animator; were it to, the frames
        // are gone, and the animator goes on from where it is rather than read past its record.
        Log::error("Animator " + object().path() + ": " + std::to_string(clock_->firstStep() - seen_) + " frames lost");
        seen_ = clock_->firstStep();
    }
    while (seen_ < now) {
        const AnimatorState* s = state();
        if (s && s->loop && current_ >= 0 && triggers_.empty()) {
            // A loop with no trigger set only counts time, as advance would, frame by frame.
            for (; seen_ < now; ++seen_) normalizedTime_ += static_cast<float>(clock_->step(seen_) * speed_ / s->length);
            return;
        }
        advance(clock_->step(seen_));
        ++seen_;
    }
}

nlohmann::json Animator::dumpState() const {
    catchUp();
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
    // Its frames so far count; the ones while it is disabled do not.
    catchUp();
    if (clock_) clock_->remove(this);
}

AnimationSubsystem::~AnimationSubsystem() {
    for (Animator* a : animators_)
        if (a) a->clock_ = nullptr;
}

void AnimationSubsystem::add(Animator* a) {
    if (a->clock_ == this) return;
    if (a->clock_) a->clock_->remove(a);
    a->listed_ = animators_.size();
    animators_.push_back(a);
    a->clock_ = this;
    a->seen_ = frames_;
}

void AnimationSubsystem::remove(Animator* a) {
    if (a->clock_ != this || a->listed_ >= animators_.size() || animators_[a->listed_] != a) return;
    // What the round has not reached yet stays ahead of it.
    if (a->listed_ < cursor_) ++holesBeforeCursor_;
    animators_[a->listed_] = nullptr;
    ++holes_;
    a->clock_ = nullptr;
}

void AnimationSubsystem::compact() {
    if (holes_ == 0) return;
    std::size_t to = 0;
    for (Animator* a : animators_)
        if (a) {
            a->listed_ = to;
            animators_[to++] = a;
        }
    animators_.resize(to);
    cursor_ -= holesBeforeCursor_;
    holes_ = holesBeforeCursor_ = 0;
}

void AnimationSubsystem::update(Engine&) {
    compact();
    steps_.push_back(Time::deltaTime());
    ++frames_;
    if (animators_.empty()) {
        steps_.clear();
        firstStep_ = roundStart_ = frames_;
        cursor_ = 0;
        return;
    }
    // Catching up calls no hook, so nothing joins or leaves the list meanwhile.
    const std::size_t share = (animators_.size() + kRound - 1) / kRound;
    for (const std::size_t end = std::min(animators_.size(), cursor_ + share); cursor_ < end; ++cursor_) animators_[cursor_]->catchUp();
    if (cursor_ < animators_.size()) return;
    // Every animator in the list has taken its frames at least up to the round's start (one that
    // joined since, from when it joined): the times before are needed no more.
    cursor_ = 0;
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(roundStart_ - firstStep_));
    firstStep_ = roundStart_;
    roundStart_ = frames_;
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
