#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Asset.h"

struct hb_font_t;

namespace engine {

// One font file, parsed by FreeType (outlines, rasterizing, validation) and HarfBuzz (character
// map, metrics, shaping), both reading the same bytes. Faces are read once per file and shared; a
// file that is missing, empty, cut short (a table runs past its end), not TrueType outlines, or
// that FreeType refuses is an Error naming it.
class FontFace {
public:
    // What drawing one glyph may cost; a glyph past any of these is refused (drawn blank, with one
    // log line per face) instead of keeping the rasterizer busy. The shipped faces stay far below:
    // their largest glyphs have a few hundred points and a handful of components.
    static constexpr int kMaxGlyphPoints = 8192;     // outline points, components included
    static constexpr int kMaxGlyphContours = 1024;
    static constexpr int kMaxGlyphComponents = 256;  // composite parts, nested ones counted each time they are drawn
    static constexpr int kMaxGlyphPixels = 2048;     // the bitmap's width and height

    static std::shared_ptr<const FontFace> open(const std::string& file);
    // Parses bytes held in memory; `name` stands for the file in errors. Not cached.
    static std::shared_ptr<const FontFace> fromBytes(std::vector<unsigned char> bytes, const std::string& name);
    // The default face: DejaVu Sans from the content's Fonts folder (see FontSet::defaults).
    static std::shared_ptr<const FontFace> defaultFace();

    ~FontFace();
    const std::string& file() const { return file_; }
    // The file's name without its folder: what the dump shows for the face.
    std::string name() const;

    // All in font units (unitsPerEm per em), y up from the baseline.
    int unitsPerEm() const { return unitsPerEm_; }
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }  // negative: below the baseline
    int lineGap() const { return lineGap_; }

    int glyphIndex(char32_t codepoint) const;  // 0 when the font lacks the character
    bool hasGlyph(char32_t codepoint) const { return glyphIndex(codepoint) != 0; }
    // What a missing character shows: U+FFFD when the font has it, the font's own missing glyph otherwise.
    int replacementGlyph() const { return replacement_; }
    int advance(int glyph) const;
    int kerning(int glyphA, int glyphB) const;  // the old 'kern' table only; shaping applies GPOS too
    // The glyph's box; false for a glyph with no outline (a blank).
    bool box(int glyph, int& x0, int& y0, int& x1, int& y1) const;

    struct OutlinePoint {
        enum class Kind { Move, Line, Curve, Cubic } kind;
        Vec2 point, control, control2;
    };
    // Empty for a glyph past the bounds above or whose outline FreeType cannot read.
    std::vector<OutlinePoint> outline(int glyph) const;
    // Why the glyph cannot be drawn: its outline unreadable or past the bounds; "has no outline"
    // too when `blank` is false (a glyph for a character that should show something). Empty when it
    // can be drawn. Each glyph's outline is judged once.
    std::string glyphProblem(int glyph, bool blank = true) const;
    // One error line naming the face, the glyph and `why`, the first time a glyph of this face
    // cannot be drawn; later ones are silent, so a broken face costs one line, not one a frame.
    void reportUndrawable(int glyph, const std::string& why) const;

    // A glyph's coverage at `pixelSize` pixels per em, for a glyph atlas, rasterized by FreeType
    // (unhinted, so it matches the shaped metrics): 8-bit coverage, rows top to bottom (`width`
    // bytes a row, no padding). The bitmap's upper-left corner sits at (left, top) pixels from the
    // pen on the baseline, y UP (a glyph sitting on the baseline has top == height). A blank glyph
    // gives width == height == 0, and so does a glyph that cannot be drawn (glyphProblem), after a
    // log line naming the face, the glyph and the reason (once per face).
    struct GlyphBitmap {
        std::vector<std::uint8_t> coverage;
        int width = 0, height = 0;
        int left = 0, top = 0;
    };
    GlyphBitmap rasterize(int glyph, float pixelSize) const;

    // HarfBuzz's font over this face, at font-unit scale; for shaping.
    hb_font_t* shaper() const;

private:
    FontFace() = default;
    // fromBytes over the file's bytes as read, parsed where they lie.
    static std::shared_ptr<const FontFace> fromFile(std::string bytes, const std::string& name);
    // Under Impl's FreeType mutex.
    std::string outlineCost(int glyph) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string file_;
    int unitsPerEm_ = 2048, ascent_ = 0, descent_ = 0, lineGap_ = 0, replacement_ = 0;
    int ascii_[128] = {};  // glyphs of the ASCII characters, looked up once: most UI text is ASCII
};

// The faces a text draws with: the face of each style, then the fallback faces tried in order
// for a character none of the style's face has.
struct FontSet {
    std::shared_ptr<const FontFace> regular, bold, italic;
    std::vector<std::shared_ptr<const FontFace>> fallbacks;

    const FontFace& styled(bool isBold, bool isItalic) const;
    // DejaVu Sans (regular, bold, oblique) from the Fonts folder of the running engine's content (or
    // of the shipped content when that folder has none of them, as a scratch content of a test or a
    // tool does), then the faces of the content's fallback list (kFallbackList; the shipped
    // content's when the content has none). An Error naming the file, and for the list the entry,
    // when one is bad.
    static const FontSet& defaults();
    static constexpr const char* kRegular = "Fonts/DejaVuSans.ttf";
    static constexpr const char* kBold = "Fonts/DejaVuSans-Bold.ttf";
    static constexpr const char* kItalic = "Fonts/DejaVuSans-Oblique.ttf";
    static constexpr const char* kCjk = "Fonts/DroidSansFallback.ttf";
    // The FontFallbacks asset every text's faces end with.
    static constexpr const char* kFallbackList = "Fonts/Fallbacks";
};

// The fallback faces of the whole content, in the order they are tried for a character a text's
// own faces lack: {"type": "FontFallbacks", "fields": {"faces": [{"file": "Fonts/Loma.ttf",
// "source": "/usr/share/fonts/truetype/tlwg/Loma.ttf"}]}}. `file` is the face inside the content
// folder; `source`, the full face the build cuts it from (cmake/SubsetFonts.cmake), empty for a
// face committed as it is. A listed face that is missing, not a font, or listed twice is an Error
// naming the list and the entry.
class FontFallbacks : public Asset {
public:
    struct Face {
        std::string file, source;
    };
    std::vector<Face> faces;

    void onLoaded() override;
    // The listed faces opened from `contentDir`; errors name `listFile`.
    static std::vector<std::shared_ptr<const FontFace>> open(const std::vector<Face>& faces, const std::string& contentDir,
                                                             const std::string& listFile);
};
void registerTextTypes();

// A font as content refers to it: {"type": "Font", "fields": {"file": "Fonts/Title.ttf", "bold":
// "...", "italic": "...", "fallbacks": ["..."]}}. Every file is a path inside the content folder
// (an absolute path or one that climbs out with ".." is an error); an empty file means DejaVu Sans.
// A missing style face uses the regular one; the content's fallback list follows the asset's own. Faces
// are read when the asset loads, so a bad font stops start-up with its name.
class Font : public Asset {
public:
    std::string file, bold, italic;
    std::vector<std::string> fallbacks;

    void onLoaded() override;
    const std::shared_ptr<const FontFace>& face() const { return set_.regular; }
    const FontSet& faces() const { return set_; }

private:
    FontSet set_;
};

// `file` (relative, as content names it) inside `contentDir`; an Error naming `owner` when it is
// absolute or leaves the folder.
std::string contentFontPath(const std::string& contentDir, const std::string& file, const std::string& owner);

}  // namespace engine
