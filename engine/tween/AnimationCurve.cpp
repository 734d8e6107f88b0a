/*
 * Keeps keyframes in time order and computes a curve's value at a given time. Evaluate folds a
 * time outside the keys back into their range with wrap, finds the two keys around it and blends
 * them with a cubic Hermite segment. Its binary search relies on keys_ being sorted, which both
 * setKeys and AddKey maintain.
 */
#include "engine/tween/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { setKeys(std::move(keys)); }

// The sort is stable, so keys sharing a time keep their given order; at exactly that time Evaluate
// returns the value of the last of them, which makes a jump.
void AnimationCurve::setKeys(std::vector<Keyframe> keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys_ = std::move(keys);
}

// Returns the new key's index, or -1 with the curve unchanged when a key already has this time.
int AnimationCurve::AddKey(float time, float value) {
    auto it = std::find_if(keys_.begin(), keys_.end(), [&](const Keyframe& k) { return k.time >= time; });
    if (it != keys_.end() && it->time == time) return -1;
    it = keys_.insert(it, Keyframe{time, value, 0, 0});
    return static_cast<int>(it - keys_.begin());
}

namespace {
float wrap(float t, float start, float end, WrapMode mode, bool before) {
    const float span = end - start;
    if (span <= 0) return start;
    switch (mode) {
        case WrapMode::Loop: {
            // With keys from 1 to 3, time 6 gives fmod(5, 2) = 1 and so 2. fmod keeps the sign of
            // its first argument, so time 0.5 gives -0.5, which is lifted to 1.5 and lands on 2.5.
            float u = std::fmod(t - start, span);
            if (u < 0) u += span;
            return start + u;
        }
        case WrapMode::PingPong: {
            // The period is there and back: with keys from 1 to 3, time 4.5 gives u = 3.5, past
            // the span of 2, so it reads 4 - 3.5 = 0.5 from the start, at 1.5.
            float u = std::fmod(t - start, 2 * span);
            if (u < 0) u += 2 * span;
            return start + (u <= span ? u : 2 * span - u);
        }
        default: return before ? start : end;
    }
}
}  // namespace

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (keys_.size() == 1) return keys_.front().value;
    const float start = keys_.front().time, end = keys_.back().time;
    if (time < start) time = wrap(time, start, end, preWrapMode, true);
    else if (time > end) time = wrap(time, start, end, postWrapMode, false);
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    if (hi == keys_.end()) return keys_.back().value;
    if (hi == keys_.begin()) return keys_.front().value;
    const Keyframe& a = *(hi - 1);
    const Keyframe& b = *hi;
    const float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    const float s = (time - a.time) / dt;
    // Stepped tangents (infinite) hold the left key's value until the next key.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    const float s2 = s * s, s3 = s2 * s;
    // The tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt on
    // both.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

}  // namespace engine
