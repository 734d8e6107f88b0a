// Glyph coverage bitmaps for the renderer's atlas, drawn from the face's outline.
#include <cmath>
#include <stb_truetype.h>

#include "engine/text/Font.h"

namespace engine {

// Draws a glyph by handing the face's outline to stb_truetype's rasterizer. A blank, a size of
// zero or less, or a glyph without points gives the empty bitmap.
FontFace::GlyphBitmap FontFace::rasterize(int glyph, float pixelSize) const {
    GlyphBitmap out;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (pixelSize <= 0 || !box(glyph, x0, y0, x1, y1)) return out;
    const auto points = outline(glyph);
    if (points.empty()) return out;
    std::vector<stbtt_vertex> vertices(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        stbtt_vertex& v = vertices[i];
        v = {};
        // The outline is in font units, which fit the vertex type's short integers; scaling waits
        // for the rasterizer.
        v.x = static_cast<stbtt_vertex_type>(p.point.x);
        v.y = static_cast<stbtt_vertex_type>(p.point.y);
        v.cx = static_cast<stbtt_vertex_type>(p.control.x);
        v.cy = static_cast<stbtt_vertex_type>(p.control.y);
        v.cx1 = static_cast<stbtt_vertex_type>(p.control2.x);
        v.cy1 = static_cast<stbtt_vertex_type>(p.control2.y);
        switch (p.kind) {
            case OutlinePoint::Kind::Move: v.type = STBTT_vmove; break;
            case OutlinePoint::Kind::Line: v.type = STBTT_vline; break;
            case OutlinePoint::Kind::Curve: v.type = STBTT_vcurve; break;
            case OutlinePoint::Kind::Cubic: v.type = STBTT_vcubic; break;
        }
    }
    const float scale = pixelSize / static_cast<float>(unitsPerEm());
    // The same box stb_truetype's own bitmap functions use: y flipped so rows run top down.
    const int ix0 = static_cast<int>(std::floor(x0 * scale)), iy0 = static_cast<int>(std::floor(-y1 * scale));
    // Rounding outward keeps partly covered edge pixels. At scale 1/64, a box from y -200 to 1400
    // gives iy0 = -22 and iy1 = 4: 26 rows with the top at 22.
    const int ix1 = static_cast<int>(std::ceil(x1 * scale)), iy1 = static_cast<int>(std::ceil(-y0 * scale));
    out.width = ix1 - ix0;
    out.height = iy1 - iy0;
    if (out.width <= 0 || out.height <= 0 || out.width > 4096 || out.height > 4096) return GlyphBitmap{};
    out.left = ix0;
    out.top = -iy0;
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    stbtt__bitmap bitmap{out.width, out.height, out.width, out.coverage.data()};
    // Curves are flattened to within 0.35 pixel. The offsets move the box's corner to pixel (0,
    // 0), and the 1 flips y to match.
    stbtt_Rasterize(&bitmap, 0.35f, vertices.data(), static_cast<int>(vertices.size()), scale, scale, 0, 0, ix0, iy0, 1,
                    nullptr);
    return out;
}

}  // namespace engine
