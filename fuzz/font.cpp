// Font parsing, shaping, layout and rasterizing on arbitrary bytes taken as a font file. An Error
// naming the file is the expected answer for a damaged font; any other exception, a crash or a
// sanitizer report is a finding.
#include <cstdint>
#include <vector>

#include "engine/core/Error.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<const engine::FontFace> face;
    try {
        face = engine::FontFace::fromBytes(std::vector<unsigned char>(data, data + size), "fuzz.ttf");
    } catch (const engine::Error&) {
        return 0;
    }
    engine::FontSet set;
    set.regular = set.bold = set.italic = face;
    // Latin with kerning pairs, Arabic joining and marks, Hebrew, kana, a missing character, markup.
    static const char* const texts[] = {
        "AVAWAY To fi ffl 0123",
        "\xD8\xA7\xD9\x84\xD9\x85\xD8\xB3\xD8\xAA\xD9\x88\xD9\x89 1 \xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D Level",
        "\xE3\x82\xBF\xE3\x83\x83\xE3\x83\x97\xE3\x81\x97\xE3\x81\xA6 \xF0\x9F\x9B\xB8",
        "<b>bold</b> <i>it</i> <size=200%>big</size>\nline two",
    };
    engine::text::LayoutParams p;
    p.fontSize = 48;
    p.wrapWidth = 300;
    for (const char* t : texts) {
        const engine::text::Layout l = engine::text::layOut(t, set, p);
        for (const auto& g : l.glyphs) {
            const auto bm = face->rasterize(g.glyph, 24);
            if (bm.coverage.size() != static_cast<std::size_t>(bm.width) * static_cast<std::size_t>(bm.height)) __builtin_trap();
            (void)face->outline(g.glyph);
        }
    }
    (void)engine::text::fitSize(texts[0], set, 8, 64, {200, 60}, false);
    return 0;
}
