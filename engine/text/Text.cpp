/*
 * Turns a string into positioned character quads: the bytes are decoded, style tags removed,
 * glyphs and advances looked up, lines broken, and layout places the result in info_. The setters
 * store a value and raise changed_ without laying out. The textInfo accessors lay out when
 * laidOut_ is still false, and ForceMeshUpdate does so on every call and clears changed_. The
 * steps share one index per shown character, so the glyph and character arrays must keep the
 * length of the decoded string.
 */
#include "engine/text/Text.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/text/Font.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// UTF-8 to code points; every byte that does not start or continue a well-formed sequence becomes
// one replacement character, so a damaged translation shows where it is damaged and nothing more.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0;
        // The lead byte gives the length and the top bits: C3 A9 starts with 3, and (3 << 6) |
        // 0x29 is U+00E9. A stray continuation byte keeps length 0 and is rejected below.
        if (c < 0x80) len = 1, cp = c;
        else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length. It rejects overlong
        // forms such as C0 80, which would decode to 0; the test below also refuses surrogates and
        // values past U+10FFFF.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(kReplacement);
            // Moves one byte, not the claimed length, so a valid character after the damage is
            // still found. A cut-off E2 82 gives two replacement characters.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// The inverse of decodeUtf8: U+00E9 becomes C3 A9. It does not check for surrogates, which
// decodeUtf8 does not produce.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Takes the text between the angle brackets and compares the bare lower-case name: "/Color" and
// "color=red" both give "color". Other names are not tags and stay visible.
bool isStyleTag(const std::u32string& inner) {
    std::u32string name = inner;
    if (!name.empty() && name[0] == U'/') name.erase(0, 1);
    if (auto eq = name.find(U'='); eq != std::u32string::npos) name.resize(eq);
    for (auto& ch : name)
        if (ch >= U'A' && ch <= U'Z') ch = ch - U'A' + U'a';
    static const std::u32string known[] = {U"b", U"i", U"u", U"s", U"color", U"size", U"alpha", U"mark"};
    return std::find(std::begin(known), std::end(known), name) != std::end(known);
}

std::u32string shownOf(const std::string& text, bool richText) {
    std::u32string in = decodeUtf8(text);
    if (!richText) return in;
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == U'<') {
            const std::size_t close = in.find(U'>', i + 1);
            // A second "<" before the ">" means the first one is ordinary text: "a < b <b>x" is
            // shown as "a < b x".
            const std::size_t reopen = in.find(U'<', i + 1);
            if (close != std::u32string::npos && (reopen == std::u32string::npos || reopen > close) &&
                isStyleTag(in.substr(i + 1, close - i - 1))) {
                // The loop's increment then steps past the ">".
                i = close;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return out;
}

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0x202F;
}

struct Glyph {
    int index = 0;
    float advance = 0;
};

struct Line {
    std::size_t begin = 0, end = 0;  // characters [begin, end)
    float width = 0;                 // up to the last non-blank character
};

// Glyphs and advances of every shown character, in UI units.
std::vector<Glyph> shapeGlyphs(const FontFace& face, const std::u32string& chars, float scale) {
    // One entry per character, including those that draw nothing, so indices stay aligned with
    // chars.
    std::vector<Glyph> glyphs(chars.size());
    const int space = face.glyphIndex(U' ');
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        Glyph g;
        // Newlines and control characters keep index 0 and advance 0, which leaves them invisible
        // and out of kerning.
        if (c == U'\n' || c == U'\r' || (c < 0x20 && c != U'\t')) {
            glyphs[i] = g;
            continue;
        }
        if (c == U'\t') {
            g.index = space;
            // A tab is a fixed four spaces wide; it does not align to columns.
            g.advance = static_cast<float>(face.advance(space)) * scale * 4;
            glyphs[i] = g;
            continue;
        }
        g.index = face.glyphIndex(c);
        // A blank the font lacks borrows the space glyph, so it does not show as a missing
        // character.
        if (g.index == 0) g.index = isBlank(c) ? space : face.replacementGlyph();
        g.advance = static_cast<float>(face.advance(g.index)) * scale;
        glyphs[i] = g;
    }
    // Kerning goes into the left glyph's advance, so later sums of advances include it without
    // looking at pairs again.
    for (std::size_t i = 1; i < chars.size(); ++i)
        if (glyphs[i - 1].index && glyphs[i].index)
            glyphs[i - 1].advance += static_cast<float>(face.kerning(glyphs[i - 1].index, glyphs[i].index)) * scale;
    return glyphs;
}

// Breaks at newlines, and with a positive `wrapWidth` before a word that would pass it (inside a
// word that is wider than a whole line).
std::vector<Line> breakLines(const std::u32string& chars, const std::vector<Glyph>& glyphs, float wrapWidth) {
    std::vector<Line> lines;
    Line cur;
    float pen = 0;
    std::size_t lastBlank = std::string::npos;
    // Measures a range up to its last non-blank character: advances 10, 10, 5 with a final space
    // give 20. Centred and right-aligned lines thus ignore trailing blanks.
    auto widthOf = [&](std::size_t b, std::size_t e) {
        float w = 0, solid = 0;
        for (std::size_t k = b; k < e; ++k) {
            w += glyphs[k].advance;
            if (!isBlank(chars[k])) solid = w;
        }
        return solid;
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'\n') {
            cur.end = i;
            cur.width = widthOf(cur.begin, cur.end);
            lines.push_back(cur);
            // The newline itself is in neither line. A newline at the very end leaves an empty
            // last line.
            cur = Line{i + 1, i + 1, 0};
            pen = 0;
            lastBlank = std::string::npos;
            continue;
        }
        if (isBlank(c)) lastBlank = i;
        pen += glyphs[i].advance;
        // Blanks may run past the edge without wrapping. The small tolerance absorbs rounding when
        // text fits exactly, and i > cur.begin gives every line at least one character, so even a
        // tiny width makes progress.
        if (wrapWidth > 0 && !isBlank(c) && pen > wrapWidth + 1e-3f && i > cur.begin) {
            // Cuts after the last blank, or before this character when the line has none. With "aa
            // bb", advances of 10 and width 40, the pen reaches 50 at the last b; the cut is 3,
            // the first line measures 20 and the next starts with "bb".
            std::size_t cut = (lastBlank != std::string::npos && lastBlank >= cur.begin) ? lastBlank + 1 : i;
            if (cut <= cur.begin) cut = i;
            cur.end = cut;
            cur.width = widthOf(cur.begin, cur.end);
            lines.push_back(cur);
            cur = Line{cut, cut, 0};
            pen = 0;
            // Characters from the cut up to i already belong to the new line, so their advances
            // count toward its pen.
            for (std::size_t k = cut; k <= i; ++k) pen += glyphs[k].advance;
            lastBlank = std::string::npos;
        }
    }
    // The last line is added even when empty, so the result has at least one line and lines.size()
    // - 1 cannot wrap around.
    cur.end = chars.size();
    cur.width = widthOf(cur.begin, cur.end);
    lines.push_back(cur);
    return lines;
}

}  // namespace

void Text::setText(const std::string& value) {
    text = value;
    changed_ = true;
}
void Text::setFontSize(float size) {
    fontSize = size;
    changed_ = true;
}
void Text::setAlignment(TextAlignment a) {
    alignment = a;
    changed_ = true;
}
void Text::setWrapping(bool wrap) {
    enableWordWrapping = wrap;
    changed_ = true;
}
void Text::setFont(Font* f) {
    font = f;
    changed_ = true;
}
void Text::setColor(const Color& c) {
    color = c;
    changed_ = true;
}

// An asset that is unset or has no face yet falls back to the default face.
std::shared_ptr<const FontFace> Text::face() const {
    if (Font* f = font.get(); f && f->face()) return f->face();
    return FontFace::defaultFace();
}

void Text::onCreated() {
    // Reading the face here makes a missing default font a start-up error, not a failure mid-game.
    (void)face();
}

// Rebuilds shown_ on each call and returns a reference to it, so a later call changes what an
// earlier caller still holds.
const std::u32string& Text::shownCharacters() {
    shown_ = shownOf(text, richText);
    return shown_;
}

std::string Text::shownText() {
    std::string out;
    for (char32_t c : shownCharacters()) appendUtf8(out, c);
    return out;
}

void Text::ForceMeshUpdate() {
    layout();
    changed_ = false;
}

const TextInfo& Text::textInfo() {
    if (!laidOut_) ForceMeshUpdate();
    return info_;
}

// Lets the caller edit the characters and vertices in place. The next layout replaces info_ and
// discards such edits.
TextInfo& Text::mutableTextInfo() {
    if (!laidOut_) ForceMeshUpdate();
    return info_;
}

// Only counts the push. Layout resets the count but raises serial_, so the two together tell a
// fresh layout from edited vertices.
void Text::UpdateVertexData() { ++pushes_; }

// Reads the mesh vertices, not the character corners, so edits made through mutableTextInfo count.
// With no visible character both corners are zero.
Bounds Text::bounds() {
    const TextInfo& ti = textInfo();
    bool any = false;
    Vec3 lo{0}, hi{0};
    for (const CharacterInfo& ch : ti.characterInfo) {
        if (!ch.isVisible) continue;
        const auto& v = ti.meshInfo[static_cast<std::size_t>(ch.materialReferenceIndex)].vertices;
        for (int k = 0; k < 4; ++k) {
            const Vec3& p = v[static_cast<std::size_t>(ch.vertexIndex + k)];
            if (!any) lo = hi = p;
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
            any = true;
        }
    }
    return Bounds::fromMinMax(lo, hi);
}

// Measures without wrapping, as width 0 makes breakLines split at newlines alone. It refreshes
// shown_ but leaves info_ as it was.
Vec2 Text::preferredSize() {
    const auto f = face();
    const float scale = fontSize / static_cast<float>(f->unitsPerEm());
    const std::u32string& chars = shownCharacters();
    const auto glyphs = shapeGlyphs(*f, chars, scale);
    const auto lines = breakLines(chars, glyphs, 0);
    float w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    // Line spacing is in hundredths of the font size: 10 at size 36 adds 3.6 units per line.
    const float lineHeight =
        static_cast<float>(f->ascent() - f->descent() + f->lineGap()) * scale + lineSpacing * 0.01f * fontSize;
    const float h = static_cast<float>(f->ascent() - f->descent()) * scale +
                    static_cast<float>(lines.size() - 1) * lineHeight;
    return {w, h};
}

// Rebuilds info_ from the current fields and the rectangle. Resizing the rectangle does not by
// itself call this, so the positions are those of the last run.
void Text::layout() {
    laidOut_ = true;
    pushes_ = 0;
    ++serial_;
    const auto f = face();
    const float scale = fontSize / static_cast<float>(f->unitsPerEm());
    const std::u32string& chars = shownCharacters();
    const auto glyphs = shapeGlyphs(*f, chars, scale);
    const UiRect* rt = rectTransform();
    const Rect area = rt ? rt->rect() : Rect{};
    const auto lines = breakLines(chars, glyphs, enableWordWrapping ? area.width() : 0);

    const float ascent = static_cast<float>(f->ascent()) * scale;
    const float descent = static_cast<float>(f->descent()) * scale;
    const float lineHeight = static_cast<float>(f->ascent() - f->descent() + f->lineGap()) * scale +
                             lineSpacing * 0.01f * fontSize;
    // The line gap counts between lines only, so a single line is ascent minus descent high.
    const float blockHeight = ascent - descent + static_cast<float>(lines.size() - 1) * lineHeight;
    // The alignment value is read as a 3 by 3 grid: 5 gives row 1 and column 2, the vertical
    // middle and the right edge.
    const int row = static_cast<int>(alignment) / 3, column = static_cast<int>(alignment) % 3;
    float top = area.max.y;
    if (row == 1) top = area.center().y + blockHeight * 0.5f;
    else if (row == 2) top = area.min.y + blockHeight;

    info_ = TextInfo{};
    info_.characterCount = static_cast<int>(chars.size());
    info_.lineCount = static_cast<int>(lines.size());
    info_.characterInfo.resize(chars.size());
    info_.meshInfo.resize(1);
    auto& mesh = info_.meshInfo[0];
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        // y points up, so each further line subtracts; the first baseline lies one ascent below
        // the block's top.
        const float baseline = top - ascent - static_cast<float>(li) * lineHeight;
        float pen = area.min.x;
        if (column == 1) pen = area.center().x - line.width * 0.5f;
        else if (column == 2) pen = area.max.x - line.width;
        for (std::size_t i = line.begin; i < line.end && i < chars.size(); ++i) {
            CharacterInfo& ch = info_.characterInfo[i];
            ch.character = chars[i];
            ch.lineNumber = static_cast<int>(li);
            ch.baseLine = baseline;
            ch.xAdvance = glyphs[i].advance;
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // For a blank the box values stay 0, so both corners fall on the pen position at the
            // baseline.
            ch.isVisible = glyphs[i].index != 0 && !isBlank(chars[i]) && f->box(glyphs[i].index, x0, y0, x1, y1);
            ch.bottomLeft = Vec3(pen + static_cast<float>(x0) * scale, baseline + static_cast<float>(y0) * scale, 0);
            ch.topRight = Vec3(pen + static_cast<float>(x1) * scale, baseline + static_cast<float>(y1) * scale, 0);
            if (ch.isVisible) {
                // Index of the first of four vertices, in the order bottom left, top left, top
                // right, bottom right. bounds reads four from here, and the colors are pushed in
                // step.
                ch.vertexIndex = static_cast<int>(mesh.vertices.size());
                mesh.vertices.push_back(ch.bottomLeft);
                mesh.vertices.emplace_back(ch.bottomLeft.x, ch.topRight.y, 0);
                mesh.vertices.push_back(ch.topRight);
                mesh.vertices.emplace_back(ch.topRight.x, ch.bottomLeft.y, 0);
                for (int k = 0; k < 4; ++k) mesh.colors.push_back(color);
            }
            pen += glyphs[i].advance;
        }
        // A wrapped line's break (and a newline) belongs to no quad but still has its place.
        for (std::size_t i = line.end; i < chars.size() && (li + 1 == lines.size() || i < lines[li + 1].begin); ++i) {
            CharacterInfo& ch = info_.characterInfo[i];
            ch.character = chars[i];
            ch.lineNumber = static_cast<int>(li);
            ch.baseLine = baseline;
            // With a newline at index 5, this line ends at 5 and the next begins at 6, so the
            // newline gets a zero-size place after the last glyph.
            ch.bottomLeft = ch.topRight = Vec3(pen, baseline, 0);
        }
    }
}

// Calls shownOf directly because shownText writes shown_ and this method is const. Damaged bytes
// are already replaced, so the JSON receives valid UTF-8.
nlohmann::json Text::dumpState() const {
    std::string out;
    for (char32_t c : shownOf(text, richText)) appendUtf8(out, c);
    return {{"text", out}};
}

}  // namespace engine
