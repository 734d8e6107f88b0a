#include "engine/text/Measure.h"

#include <algorithm>

#include "engine/text/Font.h"
#include "engine/text/Text.h"

namespace engine {

namespace {
// An element outside every object: enough for the layout of one line, which needs no rectangle.
void fill(Text& t, Font* font, float fontSize, const std::string& text, bool richText) {
    t.font = font;
    t.fontSize = fontSize;
    t.richText = richText;
    t.enableWordWrapping = false;
    t.text = text;
}
}  // namespace

Vec2 measureText(Font* font, float fontSize, const std::string& text, bool richText) {
    Text t;
    fill(t, font, fontSize, text, richText);
    return t.preferredSize();
}

std::u32string missingGlyphs(Font* font, const std::string& text, bool richText) {
    Text t;
    fill(t, font, 36, text, richText);
    const auto face = t.face();
    std::u32string out;
    for (char32_t c : t.shownCharacters()) {
        if (c < 0x20 || c == U' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F) continue;
        if (!face->hasGlyph(c) && out.find(c) == std::u32string::npos) out.push_back(c);
    }
    return out;
}

}  // namespace engine
