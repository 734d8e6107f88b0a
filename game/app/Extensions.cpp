/*
 * Small stateless helpers for random numbers, two-digit text, hex colours and vector copies. The
 * two Random calls draw from the engine's shared generator. HexToColor strips its prefixes, then
 * turns pairs of digits into channels and throws on a pair it cannot read.
 */
#include "game/app/Extensions.h"

#include <string_view>

#include "engine/core/Error.h"

namespace game {

engine::RandomGenerator detail::freshlySeededGenerator() { return engine::RandomGenerator(engine::Random::nextSeed()); }

std::string AppIntExtensions::IntToTwoDigits(int number) {
    return number <= 9 ? "0" + std::to_string(number) : std::to_string(number);
}

int AppIntExtensions::Random(int number) { return engine::Random::range(0, number); }

float AppIntExtensions::Random(float number) { return engine::Random::range(0.0f, number); }

namespace {
// One left-to-right pass, so a "0x" formed by the removal itself stays in the text.
std::string removeAll(const std::string& text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // compare clips at the end of the text, so a shorter tail never matches. "00xx" loses its
        // middle "0x" and comes out as "0x".
        if (text.compare(i, what.size(), what) == 0) {
            i += what.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Written out rather than left to strtol, which would also take signs, spaces and a "0x" prefix.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // No digit has this value, so callers can test for a negative result.
    return -1;
}
}  // namespace

engine::Color AppStringExtensions::HexToColor(std::string hex) {
    const std::string digits = removeAll(removeAll(hex, "0x"), "#");
    // Six digits guarantee that the pairs at 0, 2 and 4 exist, since channel indexes without a
    // check of its own.
    if (digits.size() < 6)
        throw engine::Error("HexToColor: \"" + hex + "\" has fewer than six hex digits");
    auto channel = [&](std::size_t at) {
        const int high = hexDigit(digits[at]), low = hexDigit(digits[at + 1]);
        if (high < 0 || low < 0)
            throw engine::Error("HexToColor: \"" + hex + "\" has a non-hex digit in \"" + digits.substr(at, 2) +
                                "\"");
        // Maps 0..255 onto 0..1: "80" is 8 * 16 + 0 = 128, about 0.502.
        return static_cast<float>(high * 16 + low) / 255.0f;
    };
    engine::Color c;
    c.r = channel(0);
    c.g = channel(2);
    c.b = channel(4);
    c.a = digits.size() == 8 ? channel(6) : 1.0f;
    return c;
}

// The vector arrives by value, so the caller's own stays unchanged.
engine::Vec3 AppVectorExtensions::WithX(engine::Vec3 v, float value) {
    v.x = value;
    return v;
}

engine::Vec3 AppVectorExtensions::WithY(engine::Vec3 v, float value) {
    v.y = value;
    return v;
}

engine::Vec3 AppVectorExtensions::WithZ(engine::Vec3 v, float value) {
    v.z = value;
    return v;
}

}  // namespace game
