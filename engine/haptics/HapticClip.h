#pragma once
#include <string>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/data/Reflection.h"

namespace engine {

// One point of a recorded vibration: at `time` seconds from the start, strength `intensity` and
// crispness `sharpness`, both from 0 to 1.
struct HapticPoint {
    float time = 0;
    float intensity = 0;
    float sharpness = 0;
};

// The points of a clip, checked as a whole when read: at least one, times from 0 and rising,
// intensity and sharpness within 0 to 1.
struct HapticPattern {
    std::vector<HapticPoint> points;
};

template <>
struct Codec<HapticPattern> {
    static void read(HapticPattern& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const HapticPattern& v);
    static Json schema();
};

// A named haptic clip: the asset's name (its file's base name, "Haptics/Kick1" is "Kick1") is
// what the game looks it up by.
class HapticClip : public Asset {
public:
    HapticPattern points;
    std::string name() const;
    float duration() const { return points.points.empty() ? 0.0f : points.points.back().time; }
};

}  // namespace engine
