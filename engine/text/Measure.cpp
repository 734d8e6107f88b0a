#include "engine/text/Measure.h"

#include <algorithm>

#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"

namespace engine {

namespace {
const FontSet& facesOf(Font* font) {
    if (font && font->face()) return font->faces();
    return FontSet::defaults();
}
}  // namespace

// Both go through the same shaping, fallback and markup as the text element, so the content check
// and the screen agree on widths and on which characters no face has.
Vec2 measureText(Font* font, float fontSize, const std::string& text, bool richText) {
    const text::Measure m = text::measure(text, facesOf(font), fontSize, 0, richText);
    return {m.width, m.height};
}

std::u32string missingGlyphs(Font* font, const std::string& text, bool richText) {
    const text::Measure m = text::measure(text, facesOf(font), 36, 0, richText);
    return std::u32string(m.missing.begin(), m.missing.end());
}

std::vector<UndrawnGlyph> undrawableGlyphs(Font* font, const std::string& text, bool richText) {
    const FontSet& faces = facesOf(font);
    text::LayoutParams p;
    p.richText = richText;
    const text::Layout l = text::layOut(text, faces, p);
    std::vector<UndrawnGlyph> out;
    for (const text::PlacedGlyph& g : l.glyphs) {
        const char32_t c = l.styled.chars[g.character];
        if (text::drawsNothing(c) || !g.face) continue;
        const std::string why = g.face->glyphProblem(g.glyph, false);
        if (why.empty()) continue;
        if (std::none_of(out.begin(), out.end(), [&](const UndrawnGlyph& u) { return u.character == c; }))
            out.push_back({c, g.face->file(), why});
    }
    return out;
}

}  // namespace engine
