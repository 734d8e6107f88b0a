#pragma once
#include <vector>

namespace engine {

// What a curve does outside its keys' time range.
enum class WrapMode { Default = 0, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

// One key: a time, a value and the slopes arriving at and leaving it (value per unit of time).
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    bool operator==(const Keyframe&) const = default;
};

// A keyframe curve evaluated with cubic Hermite segments between its keys. Outside the keys' range
// the pre- and post-wrap modes decide: clamp (and Default, ClampForever) keep the end key's value,
// loop repeats the range, ping-pong runs it forwards and backwards.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    WrapMode preWrapMode = WrapMode::Clamp;
    WrapMode postWrapMode = WrapMode::Clamp;

    const std::vector<Keyframe>& keys() const { return keys_; }
    // Takes the keys sorted by time (a designer's list may come in any order).
    void setKeys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int i) const { return keys_.at(static_cast<std::size_t>(i)); }
    int AddKey(float time, float value);
    // With no key the curve is 0; with one, that key's value everywhere.
    float Evaluate(float time) const;

    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
