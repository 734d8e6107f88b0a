#include "engine/core/Math.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

Quat eulerToQuat(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

Vec3 quatToEuler(const Quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m = Ry * Rx * Rz; column-major: m[col][row].
    const float sx = -m[2][1];
    float x, y, z;
    if (std::abs(sx) < 0.9999f) {
        x = std::asin(glm::clamp(sx, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold roll into yaw
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto wrap = [](float deg) {
        float w = std::fmod(deg, 360.0f);
        return w < 0 ? w + 360.0f : w;
    };
    return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

void Bounds::encapsulate(const Bounds& other) {
    *this = fromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

namespace {

// m * 10^exp as text strtof reads ("1234e-5").
int writeScaled(char* out, std::size_t size, unsigned long long m, int exp) {
    return std::snprintf(out, size, "%llue%d", m, exp);
}

bool readsBackAs(const char* text, float value) { return std::strtof(text, nullptr) == value; }

}  // namespace

// Shortest first: for each digit count, the correctly rounded decimal of that many digits, or, when
// it misses, its neighbour on the other side of the value (next to a power of two the gap below a
// float is half the gap above, so the nearest decimal can fall outside while the next one up reads
// back). Among decimals of the shortest length the nearest wins, as in std::to_chars. The digits
// are then written as std::to_chars writes them: plain or with an exponent, whichever is shorter,
// plain on a tie, and a whole number in plain form exactly (123456792, not 123456790). printf and
// strtof are exact on both C libraries the game is built with; the game never changes the C
// locale, so the decimal point is always a point.
int shortestText(float value, char* out, std::size_t size) {
    if (!std::isfinite(value)) return std::snprintf(out, size, "%s", std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
    if (value == 0) return std::snprintf(out, size, std::signbit(value) ? "-0" : "0");
    const float magnitude = std::fabs(value);
    char text[48] = "";
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(magnitude));
        if (readsBackAs(text, magnitude)) break;
        // "d.ddde+XX" -> the digits as a whole number m and the power of ten of its last digit.
        unsigned long long m = 0;
        const char* c = text;
        for (; *c != 'e'; ++c)
            if (*c >= '0' && *c <= '9') m = m * 10 + static_cast<unsigned long long>(*c - '0');
        const int lastDigitExp = std::atoi(c + 1) - (precision - 1);
        unsigned long long top = 1;
        for (int i = 0; i < precision; ++i) top *= 10;
        const double nearest = std::strtod(text, nullptr);
        unsigned long long nm = m;
        int ne = lastDigitExp;
        if (nearest < magnitude) {
            if (++nm == top) nm = top / 10, ++ne;
        } else {
            if (--nm < top / 10) nm = top - 1, --ne;
        }
        char neighbour[48];
        writeScaled(neighbour, sizeof neighbour, nm, ne);
        if (readsBackAs(neighbour, magnitude)) {
            // Back into "d.ddde+XX" form.
            std::snprintf(text, sizeof text, "%.*e", precision - 1, std::strtod(neighbour, nullptr));
            break;
        }
    }
    // The digits and the exponent of the first one.
    std::string digits;
    const char* c = text;
    for (; *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9') digits += *c;
    const int exp = std::atoi(c + 1);
    const int n = static_cast<int>(digits.size());

    std::string sci = digits.substr(0, 1);
    if (n > 1) sci += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    sci += e;

    std::string plain;
    if (exp >= n - 1) {
        char whole[48];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(magnitude));
        plain = whole;
    } else if (exp >= 0) {
        plain = digits.substr(0, static_cast<std::size_t>(exp) + 1) + "." + digits.substr(static_cast<std::size_t>(exp) + 1);
    } else {
        plain = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    }
    const std::string& chosen = plain.size() <= sci.size() ? plain : sci;
    return std::snprintf(out, size, "%s%s", value < 0 ? "-" : "", chosen.c_str());
}

double asWritten(float value) {
    if (!std::isfinite(value)) return value;
    // Routines wait with the same few delays over and over (each walking enemy at every turn of its
    // walk), and the portable formatter below costs a few thousand instructions a call: a small
    // table of recent answers, per thread and keyed by the float's bits, makes a repeat cost a
    // few. It cannot change a result, only skip recomputing one; this function is its only way in.
    struct Slot {
        std::uint32_t bits = 0;
        bool filled = false;
        double result = 0;
    };
    thread_local std::array<Slot, 64> recent{};
    std::uint32_t bits;  // std::bit_cast is not in the browser toolchain's standard library
    std::memcpy(&bits, &value, sizeof bits);
    Slot& slot = recent[(bits ^ (bits >> 13)) & 63];
    if (slot.filled && slot.bits == bits) return slot.result;
    // The shortest text that reads back as this float is the value as written.
    char text[48];
    shortestText(value, text, sizeof text);
    slot = {bits, true, std::strtod(text, nullptr)};
    return slot.result;
}

}  // namespace engine
