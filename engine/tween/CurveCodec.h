#pragma once
#include "engine/data/Reflection.h"
#include "engine/tween/AnimationCurve.h"

namespace engine {

// A curve in data: {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 0}, ...],
// "preWrapMode": "Clamp", "postWrapMode": "Clamp"}; a key may also be [time, value] or
// [time, value, inTangent, outTangent]. Left-out tangents are 0, left-out wrap modes Clamp.
template <>
struct Codec<AnimationCurve> {
    static void read(AnimationCurve& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const AnimationCurve& v);
    static Json schema();
};

}  // namespace engine
