/*
 * Turns the settings of a component into a tween and passes play, pause, rewind and the like on to
 * it. The component keeps only the tween's id and looks it up on each use, because the subsystem
 * may destroy or recycle the tween once it is killed. The control methods go through tween(),
 * which makes a tween when the id no longer finds one.
 */
#include "engine/tween/TweenAnimation.h"

#include <nlohmann/json.hpp>

#include "engine/object/SceneObject.h"
#include "engine/ui/UiRect.h"

namespace engine {

bool TweenAnimation::hasTween() const {
    auto* sub = TweenSubsystem::current();
    return sub && tweenId_ && sub->find(tweenId_);
}

// The settings are copied when the tween is made, so later changes to the fields do not reach a
// live tween. After an auto-killed run the next call makes a new tween that starts from the
// present value: a relative move by 10 from 0 ends at 10, and played again at 20.
Tween* TweenAnimation::tween() {
    auto* sub = TweenSubsystem::current();
    if (!sub) return nullptr;
    if (tweenId_)
        if (Tween* t = sub->find(tweenId_)) return t;
    TweenProperty property = TweenProperty::LocalPosition;
    Vec4 end(endValue, 0);
    switch (animationType) {
        case TweenAnimationType::Move:
            property = object().getComponent<UiRect>() ? TweenProperty::AnchoredPosition : TweenProperty::LocalPosition;
            break;
        case TweenAnimationType::LocalMove: property = TweenProperty::LocalPosition; break;
        case TweenAnimationType::Scale: property = TweenProperty::Scale; break;
        case TweenAnimationType::Color:
            property = TweenProperty::Color;
            end = Vec4(endColor.r, endColor.g, endColor.b, endColor.a);
            break;
        case TweenAnimationType::Fade:
            property = TweenProperty::Alpha;
            end = Vec4(endValue.x, 0, 0, 0);
            break;
    }
    Tween& t = sub->to(&object(), property, end, duration);
    t.setDelay(delay).setEase(easeType).setLoops(loops, loopType).setAutoKill(autoKill).setRecyclable(isRecyclable)
        .setRelative(isRelative);
    // The callback holds a Ref, not a bare pointer, and checks it in case the component is gone
    // when the tween completes.
    Ref<TweenAnimation> self(this);
    t.onComplete([self] {
        if (TweenAnimation* a = self.get()) a->onComplete.invoke();
    });
    // Made on demand it waits to be played, as if made paused at start.
    t.Pause();
    tweenId_ = t.id();
    return &t;
}

void TweenAnimation::onStart() {
    if (autoPlay)
        if (Tween* t = tween()) t->Play();
}

void TweenAnimation::onDestroyed() {
    // Uses find rather than tween(), which would make a new tween just to kill it.
    if (auto* sub = TweenSubsystem::current(); sub && tweenId_)
        if (Tween* t = sub->find(tweenId_)) t->Kill();
}

void TweenAnimation::Play() {
    if (Tween* t = tween()) t->Play();
}
void TweenAnimation::Pause() {
    if (Tween* t = tween()) t->Pause();
}
void TweenAnimation::Rewind() {
    if (Tween* t = tween()) t->Rewind();
}
void TweenAnimation::Restart() {
    if (Tween* t = tween()) t->Restart();
}
void TweenAnimation::Complete() {
    if (Tween* t = tween()) t->Complete();
}

nlohmann::json TweenAnimation::dumpState() const {
    auto* sub = TweenSubsystem::current();
    const Tween* t = sub && tweenId_ ? sub->find(tweenId_) : nullptr;
    if (!t) return {{"tween", nullptr}};
    return {{"tween", {{"playing", t->isPlaying()}, {"complete", t->isComplete()}, {"elapsed", t->elapsed()}}}};
}

}  // namespace engine
