#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Asset.h"

namespace engine {

// A TrueType font file read with stb_truetype: metrics, glyph boxes and outlines. Faces are read
// once per file and shared; a file that is missing or not a font is an Error naming it.
class FontFace {
public:
    // The default face: DejaVu Sans from the system's font folder.
    static constexpr const char* kDefaultFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static std::shared_ptr<const FontFace> open(const std::string& file);
    static std::shared_ptr<const FontFace> defaultFace() { return open(kDefaultFile); }

    ~FontFace();
    const std::string& file() const { return file_; }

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
    int kerning(int glyphA, int glyphB) const;
    // The glyph's box; false for a glyph with no outline (a blank).
    bool box(int glyph, int& x0, int& y0, int& x1, int& y1) const;

    struct OutlinePoint {
        enum class Kind { Move, Line, Curve, Cubic } kind;
        Vec2 point, control, control2;
    };
    std::vector<OutlinePoint> outline(int glyph) const;

    // A glyph's coverage at `pixelSize` pixels per em, one byte per pixel, rows top down. The
    // bitmap's upper-left corner sits at (left, top) pixels from the pen on the baseline, y up.
    // Empty (width 0) for a blank. Defined in FontRaster.cpp, apart from the metrics, so that the
    // rasterizer behind it can change alone.
    struct GlyphBitmap {
        int width = 0, height = 0;
        int left = 0, top = 0;
        std::vector<unsigned char> coverage;
    };
    GlyphBitmap rasterize(int glyph, float pixelSize) const;

private:
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string file_;
    int unitsPerEm_ = 2048, ascent_ = 0, descent_ = 0, lineGap_ = 0, replacement_ = 0;
};

// A font as content refers to it: {"type": "Font", "fields": {"file": "Fonts/Title.ttf"}}. The file
// is a path under the content folder or an absolute path; empty means the default face. The face is
// read when the asset loads, so a bad font stops start-up with its name.
class Font : public Asset {
public:
    std::string file;

    void onLoaded() override;
    const std::shared_ptr<const FontFace>& face() const { return face_; }

private:
    std::shared_ptr<const FontFace> face_;
};

}  // namespace engine
