// Cost of text layout: shaping, bidirectional order, line breaking and placing a 200-character
// string, beside a bare loop of HarfBuzz shaping plus glyph metrics for the same string and font.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <string>

#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"

namespace {

// 200 characters of ordinary UI prose (ASCII, so the byte and character counts agree).
std::string prose() {
    std::string s =
        "Tap to play. Hold to aim, drag the crosshair over an enemy and let go to shoot. Every level "
        "has a few bullets; a bomb takes out everything near it. Finish all ten levels to win the game!!";
    s.resize(200, '.');
    return s;
}

void BM_TextLayout_200Characters(benchmark::State& state) {
    const engine::FontSet& set = engine::FontSet::defaults();
    const std::string s = prose();
    engine::text::LayoutParams p;
    p.fontSize = 40;
    p.wrapWidth = state.range(0) ? 800 : 0;
    p.areaMin = {-400, -300};
    p.areaMax = {400, 300};
    for (auto _ : state) benchmark::DoNotOptimize(engine::text::layOut(s, set, p));
    state.counters["characters"] = static_cast<double>(s.size());
}
BENCHMARK(BM_TextLayout_200Characters)->Arg(0)->Arg(1)->ArgName("wrapped")->Unit(benchmark::kMicrosecond);

// The floor: one buffer, one shape of the whole string, then each glyph's advance and box, as a
// layout needs them at the least.
void BM_BareHarfBuzz_200Characters(benchmark::State& state) {
    const engine::FontSet& set = engine::FontSet::defaults();
    hb_font_t* font = set.regular->shaper();
    const std::string s = prose();
    hb_buffer_t* b = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_clear_contents(b);
        hb_buffer_add_utf8(b, s.data(), static_cast<int>(s.size()), 0, static_cast<int>(s.size()));
        hb_buffer_guess_segment_properties(b);
        hb_shape(font, b, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
        float pen = 0, area = 0;
        for (unsigned i = 0; i < n; ++i) {
            hb_glyph_extents_t e{};
            hb_font_get_glyph_extents(font, info[i].codepoint, &e);
            area += static_cast<float>(e.width) * static_cast<float>(e.height);
            pen += static_cast<float>(pos[i].x_advance);
        }
        benchmark::DoNotOptimize(pen);
        benchmark::DoNotOptimize(area);
    }
    hb_buffer_destroy(b);
}
BENCHMARK(BM_BareHarfBuzz_200Characters)->Unit(benchmark::kMicrosecond);

}  // namespace
