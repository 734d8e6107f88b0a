#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Font;

// What a string takes when a text element shows it: the width of its widest line and the height of
// its lines, in UI units, laid out as the element lays it out without wrapping (markup taken out).
// `font` null is the default face. The content check measures with this, so that it and the screen
// agree whatever the shaping beneath.
Vec2 measureText(Font* font, float fontSize, const std::string& text, bool richText = true);

// The shown characters of `text` that the font has no glyph for (blanks and line breaks aside),
// each once, in the order they first appear.
std::u32string missingGlyphs(Font* font, const std::string& text, bool richText = true);

// The shown characters of `text` whose glyph its face has but cannot draw (an outline FreeType
// cannot read, one past the bounds of FontFace, or none at all for a character that shows
// something), each character once: the face's file and the reason with it.
struct UndrawnGlyph {
    char32_t character = 0;
    std::string face;
    std::string why;
};
std::vector<UndrawnGlyph> undrawableGlyphs(Font* font, const std::string& text, bool richText = true);

}  // namespace engine
