/*
 * Turns a styled string into character records and a mesh with one quad per drawn glyph. The
 * setters just store a value and raise changed_; the work happens in layout(), reached through
 * ForceMeshUpdate(). Readers such as textInfo() and bounds() force a layout when none exists yet,
 * so after a setter they still give the previous one until ForceMeshUpdate() runs. A new layout
 * rebuilds info_ from nothing, which drops any vertex edits made through mutableTextInfo().
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/text/Font.h"
#include "engine/ui/UiRect.h"

namespace engine {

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

// A font asset counts only once it has a face; with none set, or none loaded, the default set is
// used. The choice is made afresh on each call, so nothing here caches a face set.
const FontSet& Text::faces() const {
    if (Font* f = font.get(); f && f->face()) return f->faces();
    return FontSet::defaults();
}

std::shared_ptr<const FontFace> Text::face() const { return faces().regular; }

void Text::onCreated() {
    // Reading the faces here makes a missing default font a start-up error, not a failure mid-game.
    (void)faces();
}

// Parses the current string instead of reading laid_, so it is right straight after setText(). The
// returned reference points at shown_, which the next call overwrites.
const std::u32string& Text::shownCharacters() {
    shown_ = text::parseMarkup(text, richText, fontSize).chars;
    return shown_;
}

std::string Text::shownText() { return text::encodeUtf8(shownCharacters()); }

// The textInfo() call is there for its side effect: it makes the first layout, which fills laid_.
const std::vector<char32_t>& Text::missingCharacters() {
    (void)textInfo();
    return laid_.missing;
}

void Text::ForceMeshUpdate() {
    layout();
    changed_ = false;
}

const TextInfo& Text::textInfo() {
    if (!laidOut_) ForceMeshUpdate();
    return info_;
}

TextInfo& Text::mutableTextInfo() {
    if (!laidOut_) ForceMeshUpdate();
    return info_;
}

// Edits through mutableTextInfo() are already in info_, so there is nothing to copy; the count
// records the push.
void Text::UpdateVertexData() { ++pushes_; }

// The sizes are compared exactly, so even a tiny resize asks for a new layout.
bool Text::needsLayout() const {
    if (changed_ || !laidOut_) return true;
    const UiRect* rt = rectTransform();
    return (rt ? rt->size() : Vec2(0)) != laidSize_;
}

// Reads the mesh vertices, so edited positions count. The first vertex seeds both corners;
// starting from zero would stretch the box to the origin, giving 0 to 50 for a text that spans 10
// to 50.
Bounds Text::bounds() {
    const TextInfo& ti = textInfo();
    bool any = false;
    Vec3 lo{0}, hi{0};
    for (const CharacterInfo& ch : ti.characterInfo) {
        if (!ch.isVisible) continue;
        const auto& v = ti.meshInfo[static_cast<std::size_t>(ch.materialReferenceIndex)].vertices;
        for (int k = 0; k < 4 * ch.quadCount; ++k) {
            const Vec3& p = v[static_cast<std::size_t>(ch.vertexIndex + k)];
            if (!any) lo = hi = p;
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
            any = true;
        }
    }
    return Bounds::fromMinMax(lo, hi);
}

// Measures at fontSize, not at the auto-sized applied_, and leaves info_, laidSize_ and the flags
// alone, so a fitter can ask without disturbing the current layout.
Vec2 Text::preferredSize() {
    text::LayoutParams p;
    p.fontSize = fontSize;
    p.richText = richText;
    p.lineSpacing = lineSpacing;
    const text::Layout l = text::layOut(text, faces(), p);
    return {l.width, l.height};
}

// Picks the size, lets text::layOut place the glyphs, then fills the character records in three
// passes: line data, quads, and pen places for characters without a glyph. Raising serial_ and
// zeroing pushes_ tells vertex effects that their edits are gone.
void Text::layout() {
    laidOut_ = true;
    pushes_ = 0;
    ++serial_;
    const FontSet& set = faces();
    const UiRect* rt = rectTransform();
    const Rect area = rt ? rt->rect() : Rect{};
    laidSize_ = area.size();
    applied_ = fontSize;
    // An empty rectangle has no size to fit, so fontSize stays. Ordering the two limits lets a
    // swapped pair, 72 and 18, still mean 18 to 72.
    if (enableAutoSizing && area.width() > 0 && area.height() > 0)
        applied_ = text::fitSize(text, set, std::min(fontSizeMin, fontSizeMax), std::max(fontSizeMin, fontSizeMax),
                                 area.size(), enableWordWrapping, richText, lineSpacing);
    text::LayoutParams p;
    p.fontSize = applied_;
    p.richText = richText;
    p.wrapWidth = enableWordWrapping ? area.width() : 0;
    p.lineSpacing = lineSpacing;
    p.areaMin = area.min;
    p.areaMax = area.max;
    // Relies on TextAlignment listing its values row by row in threes: Right is 5, giving row 1
    // and column 2.
    p.row = static_cast<int>(alignment) / 3;
    p.column = static_cast<int>(alignment) % 3;
    laid_ = text::layOut(text, set, p);
    const auto& chars = laid_.styled.chars;
    const std::size_t n = chars.size();

    info_ = TextInfo{};
    info_.characterCount = static_cast<int>(n);
    info_.lineCount = static_cast<int>(laid_.lines.size());
    info_.characterInfo.resize(n);
    info_.meshInfo.resize(1);
    auto& mesh = info_.meshInfo[0];
    for (std::size_t li = 0; li < laid_.lines.size(); ++li) {
        const text::LaidOutLine& line = laid_.lines[li];
        // Characters between lines (a newline) belong to the line they end.
        const std::uint32_t end = li + 1 < laid_.lines.size() ? laid_.lines[li + 1].begin : static_cast<std::uint32_t>(n);
        for (std::uint32_t i = line.begin; i < end && i < n; ++i) {
            CharacterInfo& ch = info_.characterInfo[i];
            ch.character = chars[i];
            ch.lineNumber = static_cast<int>(li);
            ch.baseLine = line.baseline;
            ch.xAdvance = laid_.charAdvance[i];
            ch.pointSize = laid_.styled.styles[laid_.styled.styleOf[i]].size;
        }
    }
    // Marks characters that have received a glyph, drawn or not. The first glyph sets a zero-sized
    // box at the pen; the first visible one replaces it with its real box.
    std::vector<char> placed(n, 0);
    for (const text::PlacedGlyph& g : laid_.glyphs) {
        if (g.character >= n) continue;
        CharacterInfo& ch = info_.characterInfo[g.character];
        if (!placed[g.character]) {
            placed[g.character] = 1;
            ch.face = g.face;
            ch.glyphIndex = g.glyph;
            ch.bottomLeft = ch.topRight = Vec3(g.x, g.y, 0);
        }
        if (!g.visible) continue;
        const text::Style& st = laid_.styled.styles[g.style];
        // A coloured run replaces the text's red, green and blue but multiplies the alphas, so
        // fading the text to 0.5 fades a run of alpha 0.5 to 0.25.
        const Color c = st.colored ? Color{st.color.r, st.color.g, st.color.b, st.color.a * color.a} : color;
        const int at = static_cast<int>(mesh.vertices.size());
        // A character's quads are consecutive: a second glyph of a cluster joins its first.
        const bool joins = ch.quadCount > 0 && ch.vertexIndex + 4 * ch.quadCount == at;
        // Later quads count only when they continue the character's range: from vertexIndex 8 with
        // one quad, the next must start at 12. Any other quad is still drawn, but quadCount cannot
        // describe a gap.
        if (ch.quadCount == 0) {
            ch.isVisible = true;
            ch.vertexIndex = at;
            ch.face = g.face;
            ch.glyphIndex = g.glyph;
            ch.bottomLeft = Vec3(g.boxMin, 0);
            ch.topRight = Vec3(g.boxMax, 0);
            ch.quadCount = 1;
        } else if (joins) {
            ++ch.quadCount;
        }
        // Vertices, colours and glyphs must grow together: quad q uses vertices and colours 4q to
        // 4q+3 and glyphs[q].
        mesh.vertices.emplace_back(g.boxMin, 0);
        mesh.vertices.emplace_back(g.boxMin.x, g.boxMax.y, 0);
        mesh.vertices.emplace_back(g.boxMax, 0);
        mesh.vertices.emplace_back(g.boxMax.x, g.boxMin.y, 0);
        for (int k = 0; k < 4; ++k) mesh.colors.push_back(c);
        mesh.glyphs.push_back({g.face, g.glyph, g.size});
    }
    // Characters with no glyph of their own (a newline, a ligature's later letters) keep the pen
    // place of the character before them.
    for (std::size_t i = 0; i < n; ++i)
        if (!placed[i] && i > 0 && info_.characterInfo[i].lineNumber == info_.characterInfo[i - 1].lineNumber) {
            // Going forwards lets a filled-in place serve the next character too. A previous
            // character at x 10 with advance 6 puts this one at 16.
            const CharacterInfo& prev = info_.characterInfo[i - 1];
            const float x = prev.bottomLeft.x + prev.xAdvance;
            info_.characterInfo[i].bottomLeft = info_.characterInfo[i].topRight = Vec3(x, prev.baseLine, 0);
        }
}

// Unlike textInfo(), this also lays out again when a property has changed, which discards edited
// vertices.
nlohmann::json Text::dumpState() const {
    // The dump shows what is drawn, so it lays the text out when no frame has yet.
    auto* self = const_cast<Text*>(this);
    if (!laidOut_ || changed_) self->ForceMeshUpdate();
    nlohmann::json j = {{"text", text::encodeUtf8(laid_.styled.chars)}};
    // The source string is added only when it differs from the shown text, as when markup was
    // taken out.
    if (text != j["text"].get<std::string>()) j["source"] = text;
    nlohmann::json runs = nlohmann::json::array();
    for (const text::DrawnRun& r : laid_.runs) {
        nlohmann::json run = {{"face", r.face ? r.face->name() : std::string()}, {"glyphs", r.glyphs}};
        if (r.line) run["line"] = r.line;
        if (r.rightToLeft) run["rtl"] = true;
        runs.push_back(std::move(run));
    }
    j["runs"] = std::move(runs);
    if (!laid_.missing.empty()) {
        nlohmann::json missing = nlohmann::json::array();
        for (char32_t c : laid_.missing) {
            char buf[16];
            // Pads to at least four hex digits: U+0041, but U+1F600 in full.
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
            missing.push_back(buf);
        }
        j["missing"] = std::move(missing);
    }
    if (enableAutoSizing) j["fontSize"] = std::round(static_cast<double>(applied_) * 100.0) / 100.0;
    return j;
}

}  // namespace engine
