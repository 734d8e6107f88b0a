#pragma once
#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Colour channels from 0 to 1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// The engine's Euler convention, in degrees, for a left-to-right reading of "rotate about Z, then X,
// then Y" in world axes: R = Ry * Rx * Rz. Roll is applied first so that a yaw of the whole object
// never tilts its roll axis, which is what a camera or a character on the ground plane expects.
Quat eulerToQuat(const Vec3& degrees);
// Inverse of eulerToQuat; angles in [0, 360).
Vec3 quatToEuler(const Quat& q);

// A float taken at the decimal value it was written as (0.1f gives 0.1), rather than widened bit
// for bit (0.100000001490116...). Delays given in float then fall due on the frame the same delay
// written in double does; widened, 0.1 s at 60 frames per second landed a frame late.
double asWritten(float value);
// The shortest decimal text that reads back as `value` (std::to_chars's digits, in exponent or plain
// form), written into `out`; returns its length. The same digits on every standard library the game
// builds with, which std::to_chars for floats is not (libc++ 13 has none). 32 bytes always suffice.
int shortestText(float value, char* out, std::size_t size);

// Axis-aligned box in world space.
struct Bounds {
    Vec3 center{0};
    Vec3 size{0};
    Vec3 min() const { return center - size * 0.5f; }
    Vec3 max() const { return center + size * 0.5f; }
    static Bounds fromMinMax(const Vec3& lo, const Vec3& hi) { return {(lo + hi) * 0.5f, hi - lo}; }
    void encapsulate(const Bounds& other);
    bool operator==(const Bounds&) const = default;
};

}  // namespace engine
