#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class FontFace;
struct FontSet;

namespace text {

// UTF-8 to code points; every byte that does not start or continue a well-formed sequence becomes
// one U+FFFD, so a damaged translation shows where it is damaged and nothing more.
std::u32string decodeUtf8(const std::string& s);
void appendUtf8(std::string& out, char32_t cp);
std::string encodeUtf8(const std::u32string& s);
// Whether `s` is well-formed UTF-8 (what a content check reports).
bool isValidUtf8(const std::string& s);
// Characters that draw nothing by design (controls, blanks, joiners, marks of direction): never
// "missing" from a face, never expected to have an outline.
bool drawsNothing(char32_t c);

// The longest text one element lays out, in UTF-8 bytes (markup included): far beyond any screen's
// text, and the bound on what laying one out may cost (a few hundred bytes a character). The
// translation reader refuses a longer text by its file, line and key; layOut shows only its
// first kMaxTextBytes, after one log line.
inline constexpr std::size_t kMaxTextBytes = 64u << 10;

// The style of a run of characters, as markup sets it.
struct Style {
    bool bold = false, italic = false;
    bool colored = false;  // <color=...>: `color` replaces the element's colour (alpha multiplied)
    Color color{1, 1, 1, 1};
    float size = 0;  // UI units per em
};

// The characters as shown (markup taken out) and the style of each.
struct StyledText {
    std::u32string chars;
    std::vector<std::uint16_t> styleOf;  // index into styles, one per character
    std::vector<Style> styles;
};
// <b>, <i>, <color=#rgb|#rrggbb|#rrggbbaa|name>, <size=N|N%> and their closing tags are applied;
// <u>, <s>, <alpha>, <mark> are taken out; anything else that looks like a tag is shown as typed.
StyledText parseMarkup(const std::string& text, bool richText, float baseSize);

struct LayoutParams {
    float fontSize = 36;
    bool richText = true;
    float wrapWidth = 0;    // 0: break at newlines only
    float lineSpacing = 0;  // extra space between lines, in em hundredths
    Vec2 areaMin{0}, areaMax{0};  // the rectangle the lines are placed in
    int column = 0;         // 0 left, 1 centre, 2 right (mirrored for a right-to-left paragraph)
    int row = 0;            // 0 top, 1 middle, 2 bottom
};

// One drawn glyph, in visual order. `x`, `y` is the pen on the baseline; the quad is the glyph's box.
struct PlacedGlyph {
    const FontFace* face = nullptr;
    int glyph = 0;
    std::uint32_t character = 0;  // index of the character (cluster) it draws, in `chars`
    int line = 0;
    float x = 0, y = 0, advance = 0;
    float size = 0;  // UI units per em of this glyph's run
    Vec2 boxMin{0}, boxMax{0};
    bool visible = false;  // has an outline
    std::uint16_t style = 0;
};

struct LaidOutLine {
    std::uint32_t begin = 0, end = 0;  // characters [begin, end), logical order
    float width = 0;                   // without trailing blanks
    float baseline = 0;
    bool rightToLeft = false;          // the paragraph's direction
};

// A run of glyphs drawn from one face, as the dump shows them.
struct DrawnRun {
    int line = 0;
    const FontFace* face = nullptr;
    bool rightToLeft = false;
    std::vector<int> glyphs;
};

struct Layout {
    StyledText styled;
    std::vector<PlacedGlyph> glyphs;
    std::vector<LaidOutLine> lines;
    std::vector<DrawnRun> runs;
    std::vector<char32_t> missing;   // characters no face has (each once, in order of appearance)
    std::vector<float> charAdvance;  // per character: its cluster's advance on the first character
    float width = 0, height = 0;     // widest line; top of the first line to the bottom of the last
};

// Shapes (HarfBuzz), orders (FriBidi), breaks (libunibreak) and places `text` in `params.area`.
// Each character takes the first of its style's face and then `faces.fallbacks` that has it; a
// character none has shows the style face's replacement glyph and is listed in `missing`.
Layout layOut(const std::string& text, const FontSet& faces, const LayoutParams& params);

// The size the text takes at `fontSize`, wrapped at `wrapWidth` (0: not wrapped): what a content
// check compares with the text's rectangle.
struct Measure {
    float width = 0, height = 0;
    int lines = 0;
    std::vector<char32_t> missing;
};
Measure measure(const std::string& text, const FontSet& faces, float fontSize, float wrapWidth = 0,
                bool richText = true);

// The largest size in [minSize, maxSize] (to a hundredth of a unit) at which the text fits
// `box` (wrapped at its width when `wrap`); minSize when none fits.
float fitSize(const std::string& text, const FontSet& faces, float minSize, float maxSize, Vec2 box, bool wrap,
              bool richText = true, float lineSpacing = 0);

}  // namespace text
}  // namespace engine
