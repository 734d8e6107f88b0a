#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/Object.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Font;
class FontFace;
struct FontSet;

enum class TextAlignment {
    TopLeft = 0, Top = 1, TopRight = 2,
    Left = 3, Center = 4, Right = 5,
    BottomLeft = 6, Bottom = 7, BottomRight = 8,
};

// One character of the laid-out text, in logical (reading) order. A visible character owns
// `quadCount` quads of four consecutive vertices of its material's mesh, from `vertexIndex`: bottom
// left, top left, top right, bottom right (the first and the third are opposite corners). `face`
// and `glyphIndex` name its first glyph; a character merged into a ligature or that draws nothing
// has no quad.
struct CharacterInfo {
    char32_t character = 0;
    bool isVisible = false;
    int materialReferenceIndex = 0;
    int vertexIndex = 0;
    int quadCount = 0;
    int lineNumber = 0;
    float baseLine = 0;                   // y of the line's baseline, in the text's local space
    Vec3 bottomLeft{0}, topRight{0};      // the (first) quad as laid out
    float xAdvance = 0;
    const FontFace* face = nullptr;
    int glyphIndex = 0;
    float pointSize = 0;                  // UI units per em of the character's run
};

// What a renderer draws at one quad: the glyph `glyph` of `face` at `size` UI units per em.
struct GlyphQuad {
    const FontFace* face = nullptr;
    int glyph = 0;
    float size = 0;
};

struct MeshInfo {
    std::vector<Vec3> vertices;  // in the text's local space (its rectangle's, pivot at the origin)
    std::vector<Color> colors;
    std::vector<GlyphQuad> glyphs;  // one per quad (four vertices)
};

struct TextInfo {
    int characterCount = 0;
    int lineCount = 0;
    std::vector<CharacterInfo> characterInfo;
    std::vector<MeshInfo> meshInfo;  // one per material; every glyph is drawn from one atlas
};

// A UI text element: a string laid out in its object's rectangle (engine/text shapes, orders and
// breaks it) into one quad per drawn glyph. Writing any property sets the properties-changed flag;
// the UI lays the text out again after the frame's updates (or at once through ForceMeshUpdate),
// which clears the flag. Code may edit the vertices after a layout and push them back with
// UpdateVertexData.
//
// Markup: <b>, <i>, <color=...>, <size=...> are applied (bold and italic faces, colour and size per
// run); <u>, <s>, <alpha>, <mark> are taken out; anything else that looks like a tag is shown as
// typed. Bytes that are not UTF-8 and characters no face has show the replacement glyph.
class Text : public Graphic {
public:
    std::string text;
    Ref<Font> font;              // null: DejaVu Sans with the CJK fallback
    float fontSize = 36;         // UI units per em
    TextAlignment alignment = TextAlignment::TopLeft;
    bool enableWordWrapping = true;
    float lineSpacing = 0;       // extra space between lines, in em hundredths as text editors count it
    bool richText = true;
    // Auto-size: the largest size in [fontSizeMin, fontSizeMax] at which the text fits its rectangle.
    bool enableAutoSizing = false;
    float fontSizeMin = 18;
    float fontSizeMax = 72;
    // A drop shadow keeps a light text readable over a light scene: the glyphs are drawn once more
    // before themselves, `shadowOffset` UI units away, in `shadowColor` (times each glyph's alpha).
    // The default, a transparent colour, draws none.
    Color shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{3, -3};

    const std::string& getText() const { return text; }
    void setText(const std::string& value);
    void SetText(std::string value) { setText(value); }  // the name callback lists bind to
    void setFontSize(float size);
    void setAlignment(TextAlignment a);
    void setWrapping(bool wrap);
    void setFont(Font* f);
    void setColor(const Color& c) override;

    bool havePropertiesChanged() const { return changed_; }
    void setHavePropertiesChanged(bool changed) { changed_ = changed; }
    // Whether the frame's layout pass must lay the text out again: its properties changed, or its
    // rectangle is no longer the size the last layout filled (a row or a fitter resized it).
    bool needsLayout() const;
    // Lays the text out now (straight), whatever the flag says, and clears the flag.
    void ForceMeshUpdate();
    // The layout of the last regeneration (laid out first when there has been none).
    const TextInfo& textInfo();
    TextInfo& mutableTextInfo();
    // Box of the visible characters in local space; zero-sized at the origin with none.
    Bounds bounds();
    // Hands the (possibly edited) vertex positions to what draws them.
    void UpdateVertexData();
    // How often the vertices were pushed since the last layout, for tests and tools.
    int vertexPushes() const { return pushes_; }
    // Counts layouts: an effect that edits the vertices can tell that someone laid the text out
    // straight again since its own edit.
    long long layoutSerial() const { return serial_; }

    // The size the text needs: the widest line (unwrapped) and the height of its lines.
    Vec2 preferredSize();
    // The size the last layout used: fontSize, or the auto-size's choice.
    float appliedFontSize() const { return applied_; }
    // The characters as shown, markup taken out, in reading order.
    const std::u32string& shownCharacters();
    std::string shownText();
    // The characters of the last layout that no face has.
    const std::vector<char32_t>& missingCharacters();

    std::shared_ptr<const FontFace> face() const;
    const FontSet& faces() const;
    nlohmann::json dumpState() const override;

protected:
    void onCreated() override;
    void onStart() override {}
    void onDestroyed() override {}

private:
    void layout();
    TextInfo info_;
    text::Layout laid_;
    std::u32string shown_;
    bool changed_ = true;
    bool laidOut_ = false;
    int pushes_ = 0;
    long long serial_ = 0;
    float applied_ = 0;
    Vec2 laidSize_{0, 0};  // the rectangle's size at the last layout
};

}  // namespace engine
