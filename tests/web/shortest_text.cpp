// Prints the shortest text and the as-written value of a fixed sample of floats, one per line.
// Built twice, natively and for wasm (run under node): the two outputs must be the same bytes,
// which is what keeps the delays' timing the same on both standard libraries.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "engine/core/Math.h"

int main() {
    auto print = [](float v) {
        char text[48];
        engine::shortestText(v, text, sizeof text);
        std::printf("%s %.17g\n", text, engine::asWritten(v));
    };
    for (float v : {0.1f, 0.02f, 0.05f, 0.015f, 0.08f, 0.35f, 1.5f, 1.0f / 60.0f, 123456792.0f, 1e-45f})
        print(v);
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        print(p);
        print(std::nextafter(p, 0.0f));
        print(std::nextafter(p, std::numeric_limits<float>::infinity()));
    }
    std::uint32_t bits = 12345;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) print(v);
    }
    return 0;
}
