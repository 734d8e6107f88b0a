/*
 * Moves one property of a scene object towards an end value and steps the list of such tweens.
 * TweenSubsystem::to takes a Tween from pool_ or makes one, resets it and appends it to tweens_. A
 * step adds time to elapsed_, and applyAt works out the value from that total, not from the
 * previous value, and writes it to the target. Kill only sets flags; the sweep that ends
 * TweenSubsystem::advance takes killed tweens out of the list, so the list does not shrink while
 * tweens and their callbacks run.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/object/SceneObject.h"
#include "engine/render/Drawable.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

namespace engine {

SceneObject* Tween::target() const { return target_.get(); }

// Sets every setting and flag again, because a pooled tween still carries those of its last use.
// The choice of clock, onUi_, is made once here; a UiRect added to the target later does not
// change it.
void Tween::reset(SceneObject* target, TweenProperty property, Vec4 end, float duration) {
    target_ = target;
    onUi_ = target && target->getComponent<UiRect>() != nullptr;
    property_ = property;
    endGiven_ = end_ = end;
    duration_ = std::max(0.f, duration);
    delay_ = elapsed_ = 0;
    ease_ = Ease::OutQuad;
    loops_ = 1;
    loopType_ = LoopType::Restart;
    autoKill_ = true;
    recyclable_ = relative_ = false;
    playing_ = true;
    complete_ = killed_ = started_ = false;
    onComplete_ = nullptr;
}

Vec4 Tween::read() const {
    SceneObject* o = target_.get();
    if (!o) return Vec4(0);
    switch (property_) {
        case TweenProperty::LocalPosition: return Vec4(o->localPosition(), 0);
        case TweenProperty::Position: return Vec4(o->position(), 0);
        case TweenProperty::AnchoredPosition:
            if (auto* rt = o->getComponent<UiRect>()) return Vec4(rt->anchoredPosition(), 0, 0);
            return Vec4(0);
        case TweenProperty::Scale: return Vec4(o->localScale(), 0);
        case TweenProperty::Color:
        // Alpha travels in x alone, which is where write looks for it. A Graphic takes precedence
        // over a Drawable, in the same order as in write.
        case TweenProperty::Alpha: {
            Color c;
            if (auto* g = o->getComponent<Graphic>()) c = g->color;
            else if (auto* d = o->getComponent<Drawable>()) c = d->color;
            return property_ == TweenProperty::Alpha ? Vec4(c.a, 0, 0, 0) : Vec4(c.r, c.g, c.b, c.a);
        }
    }
    return Vec4(0);
}

void Tween::write(const Vec4& v) {
    SceneObject* o = target_.get();
    if (!o) return;
    switch (property_) {
        case TweenProperty::LocalPosition: o->setLocalPosition(Vec3(v)); break;
        case TweenProperty::Position: o->setPosition(Vec3(v)); break;
        case TweenProperty::AnchoredPosition:
            if (auto* rt = o->getComponent<UiRect>()) rt->setAnchoredPosition(Vec2(v));
            break;
        case TweenProperty::Scale: o->setLocalScale(Vec3(v)); break;
        case TweenProperty::Color:
        case TweenProperty::Alpha: {
            auto* g = o->getComponent<Graphic>();
            auto* d = g ? nullptr : o->getComponent<Drawable>();
            // Starts from the present colour, so an alpha tween leaves red, green and blue as they
            // are now, even if something else is changing them.
            Color c = g ? g->color : d ? d->color : Color{};
            if (property_ == TweenProperty::Alpha) c.a = v.x;
            else c = Color{v.x, v.y, v.z, v.w};
            if (g) g->setColor(c);
            else if (d) d->color = c;
            break;
        }
    }
}

namespace {
constexpr double kEpsilon = 1e-6;  // frame times add up with rounding; forgive it at the ends
}

void Tween::applyAt(double elapsed) {
    double local = elapsed - delay_;
    // During the delay nothing is read or written, so a change made to the property meanwhile
    // still counts towards its start value.
    if (local < -kEpsilon) return;
    local = std::max(local, 0.0);
    if (!started_) {
        // The start value is the one the property has when the tween first starts, and it stays the
        // start for every rewind, so a replayed tween always runs the same way.
        started_ = true;
        start_ = read();
        // A relative end of 3 on a start of 2 gives 5. This is settled once, so setRelative has no
        // effect after the first applied step.
        end_ = relative_ ? start_ + endGiven_ : endGiven_;
    }
    // A zero duration skips the division and goes straight to the end value.
    float fraction = 1;
    if (duration_ > 0) {
        const double cycles = local / duration_ + kEpsilon;
        const int loop = static_cast<int>(std::floor(cycles));
        // A loop count of 0 runs as 1; a negative count never finishes.
        const bool finished = loops_ >= 0 && cycles >= static_cast<double>(std::max(loops_, 1));
        // Just under a boundary, at 0.9999995 cycles, the added epsilon already makes loop 1, and
        // taking it off again gives a tiny negative fraction, hence the max with 0.
        fraction = finished ? 1.f : static_cast<float>(std::max(0.0, cycles - kEpsilon - loop));
        const int cycle = finished ? std::max(loops_, 1) - 1 : loop;
        // With Yoyo and a duration of 1, local 1.25 is in cycle 1 and the fraction 0.25 becomes
        // 0.75. Two loops finish in cycle 1 too, so 1 becomes 0 and the tween ends on its start
        // value.
        if (loopType_ == LoopType::Yoyo && cycle % 2 == 1) fraction = 1 - fraction;
    }
    const float e = evaluateEase(ease_, fraction);
    write(start_ + (end_ - start_) * e);
}

void Tween::advance(double dt) {
    if (!playing_ || killed_ || complete_) return;
    if (!target_.get()) {
        // A tween whose target is gone ends without calling onComplete_.
        Kill();
        return;
    }
    elapsed_ += dt;
    applyAt(elapsed_);
    const double total = delay_ + static_cast<double>(duration_) * std::max(loops_, 1);
    if (loops_ >= 0 && elapsed_ + kEpsilon >= total) finish();
}

// The flags are set before the callback, so a Complete() from inside it returns at once. With
// autoKill_ on, the tween is killed afterwards even if the callback restarted it.
void Tween::finish() {
    complete_ = true;
    playing_ = false;
    if (onComplete_) onComplete_();
    if (autoKill_) Kill();
}

void Tween::Play() {
    if (killed_ || complete_) return;
    playing_ = true;
}

void Tween::Pause() { playing_ = false; }

void Tween::Rewind() {
    if (killed_) return;
    playing_ = false;
    complete_ = false;
    // The delay is part of elapsed_, so it runs again on replay; start_ is kept because started_
    // stays set.
    elapsed_ = 0;
    if (started_) write(start_);
}

void Tween::Restart() {
    Rewind();
    Play();
}

void Tween::Complete() {
    if (killed_ || complete_) return;
    if (loops_ < 0) return;  // an endless tween has no end to jump to
    elapsed_ = delay_ + static_cast<double>(duration_) * std::max(loops_, 1);
    // Also works on a paused tween or one still in its delay, whose start value is then read here.
    applyAt(elapsed_);
    finish();
}

void Tween::Kill() {
    killed_ = true;
    playing_ = false;
}

// --- subsystem ------------------------------------------------------------------------------

TweenSubsystem* TweenSubsystem::current() {
    return Engine::exists() ? Engine::current().subsystem<TweenSubsystem>() : nullptr;
}

Tween& TweenSubsystem::to(SceneObject* target, TweenProperty property, Vec4 end, float duration) {
    std::unique_ptr<Tween> t;
    if (!pool_.empty()) {
        t = std::move(pool_.back());
        pool_.pop_back();
    } else {
        t = std::make_unique<Tween>();
    }
    t->reset(target, property, end, duration);
    // A fresh id for each use keeps find() from returning a reused tween for an old id.
    t->id_ = nextId_++;
    tweens_.push_back(std::move(t));
    return *tweens_.back();
}

void TweenSubsystem::advance(double dt) { advance(dt, dt); }

void TweenSubsystem::advance(double dt, double uiDt) {
    // Tweens made by a completion callback join from the next step.
    const std::size_t n = tweens_.size();
    // Goes by index because a callback may call to() and make the vector reallocate; the tweens
    // themselves stay put behind their unique_ptr.
    for (std::size_t i = 0; i < n; ++i) {
        Tween& t = *tweens_[i];
        const bool wasComplete = t.complete_;
        t.advance(t.onUi_ ? uiDt : dt);
        if (!wasComplete && t.complete_) ++completed_;
    }
    for (auto it = tweens_.begin(); it != tweens_.end();) {
        if (!(*it)->killed_) {
            ++it;
            continue;
        }
        if ((*it)->recyclable_) pool_.push_back(std::move(*it));
        it = tweens_.erase(it);
    }
}

void TweenSubsystem::update(Engine&) { advance(Time::deltaTime(), Time::unscaledDeltaTime()); }

void TweenSubsystem::shutdown(Engine&) {
    tweens_.clear();
    pool_.clear();
}

std::size_t TweenSubsystem::activeCount() const {
    // Paused tweens and completed ones kept with autoKill off count as active too.
    return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return !t->killed_; }));
}

Tween* TweenSubsystem::find(std::uint64_t id) const {
    for (auto& t : tweens_)
        if (t->id_ == id && !t->killed_) return t.get();
    return nullptr;
}

void TweenSubsystem::killAll(SceneObject* target) {
    for (auto& t : tweens_)
        if (t->target_.get() == target) t->Kill();
}

nlohmann::json TweenSubsystem::dump() const {
    return {{"active", activeCount()}, {"pooled", pool_.size()}, {"completed", completed_}};
}

}  // namespace engine
