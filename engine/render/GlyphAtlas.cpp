#include "engine/render/GlyphAtlas.h"

#include <algorithm>

#include "engine/text/Font.h"

namespace engine {

std::vector<std::uint8_t>& GlyphAtlas::pixels() {
    if (pixels_.empty()) pixels_.assign(static_cast<std::size_t>(kSize) * kSize, 0);
    return pixels_;
}

const GlyphAtlas::Entry& GlyphAtlas::glyph(const FontFace& face, int glyph, int pixelSize) {
    const Key key{&face, glyph, pixelSize};
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    Entry e;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const auto bitmap = face.rasterize(glyph, static_cast<float>(pixelSize));
    if (bitmap.width > 0 && face.box(glyph, x0, y0, x1, y1)) {
        if (penX_ + bitmap.width + 1 > kSize) {
            penX_ = 1;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (penY_ + bitmap.height + 1 > kSize || bitmap.width + 2 > kSize) {
            // Full: start over. Entries handed out before are stale; the renderer asks again.
            entries_.clear();
            std::fill(pixels_.begin(), pixels_.end(), 0);
            penX_ = penY_ = 1;
            rowHeight_ = 0;
            ++generation_;
            markDirty(0, 0, kSize, kSize);
            if (bitmap.height + 2 > kSize) return entries_[key];
        }
        for (int row = 0; row < bitmap.height; ++row)
            std::copy_n(bitmap.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width, bitmap.width,
                        pixels().begin() + static_cast<std::ptrdiff_t>(penY_ + row) * kSize + penX_);
        // The outline box within the bitmap: the bitmap's corner is at (left, top) from the pen.
        const float scale = static_cast<float>(pixelSize) / static_cast<float>(face.unitsPerEm());
        const float bx0 = static_cast<float>(x0) * scale - static_cast<float>(bitmap.left);
        const float bx1 = static_cast<float>(x1) * scale - static_cast<float>(bitmap.left);
        const float byTop = static_cast<float>(bitmap.top) - static_cast<float>(y1) * scale;     // rows down from the top
        const float byBottom = static_cast<float>(bitmap.top) - static_cast<float>(y0) * scale;
        const float inv = 1.0f / static_cast<float>(kSize);
        // Texture row 0 is the first row uploaded: image rows run top down in the atlas too.
        e.uvMin = Vec2((static_cast<float>(penX_) + bx0) * inv, (static_cast<float>(penY_) + byBottom) * inv);
        e.uvMax = Vec2((static_cast<float>(penX_) + bx1) * inv, (static_cast<float>(penY_) + byTop) * inv);
        e.valid = true;
        markDirty(penX_, penY_, bitmap.width, bitmap.height);
        penX_ += bitmap.width + 1;
        rowHeight_ = std::max(rowHeight_, bitmap.height);
    }
    return entries_[key] = e;
}

void GlyphAtlas::markDirty(int x, int y, int w, int h) {
    if (dirtyW_ <= 0) {
        dirtyX_ = x, dirtyY_ = y, dirtyW_ = w, dirtyH_ = h;
        return;
    }
    const int x1 = std::max(dirtyX_ + dirtyW_, x + w), y1 = std::max(dirtyY_ + dirtyH_, y + h);
    dirtyX_ = std::min(dirtyX_, x);
    dirtyY_ = std::min(dirtyY_, y);
    dirtyW_ = x1 - dirtyX_;
    dirtyH_ = y1 - dirtyY_;
}

gpu::TextureHandle GlyphAtlas::upload(gpu::Device& device) {
    if (!texture_) {
        texture_ = device.createTexture(kSize, kSize, gpu::TextureFormat::R8, pixels().data());
    } else if (dirtyW_ > 0 && dirtyH_ > 0) {
        // Only the box around what was baked since the last upload: one glyph is a few hundred
        // bytes, the whole atlas a megabyte.
        const std::uint8_t* first = pixels().data() + static_cast<std::ptrdiff_t>(dirtyY_) * kSize + dirtyX_;
        device.updateTexture(texture_, dirtyX_, dirtyY_, dirtyW_, dirtyH_, first, kSize);
    }
    dirtyX_ = dirtyY_ = dirtyW_ = dirtyH_ = 0;
    return texture_;
}

void GlyphAtlas::reset(gpu::Device& device) {
    if (texture_) device.destroyTexture(texture_);
    texture_ = {};
    entries_.clear();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    penX_ = penY_ = 1;
    rowHeight_ = 0;
    dirtyX_ = dirtyY_ = dirtyW_ = dirtyH_ = 0;  // the next upload makes the texture afresh
}

}  // namespace engine
