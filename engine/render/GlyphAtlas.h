#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gpu/Device.h"

namespace engine {

class FontFace;

// Glyph coverage packed into one texture, baked on first use at the pixel sizes texts are drawn
// at (rounded to whole pixels). When the texture is full it starts over: what the current frame
// needs is baked again, so nothing drawn goes missing.
class GlyphAtlas {
public:
    static constexpr int kSize = 1024;

    struct Entry {
        // UVs of the glyph's outline box (what Text's quads span), not of the padded bitmap.
        Vec2 uvMin{0}, uvMax{0};
        bool valid = false;
    };

    const Entry& glyph(const FontFace& face, int glyph, int pixelSize);
    // Uploads what was baked since the last call. Makes the texture on first use.
    gpu::TextureHandle upload(gpu::Device& device);
    void reset(gpu::Device& device);
    // Starting over invalidates entries looked up earlier: callers check this per frame.
    int generation() const { return generation_; }

private:
    using Key = std::tuple<const FontFace*, int, int>;
    std::map<Key, Entry> entries_;
    // Made on the first glyph or upload: a run that never draws text (headless) never pays for
    // the megabyte.
    std::vector<std::uint8_t>& pixels();
    std::vector<std::uint8_t> pixels_;
    void markDirty(int x, int y, int w, int h);
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    // The box baked since the last upload (empty when nothing is); only it goes to the GPU.
    int dirtyX_ = 0, dirtyY_ = 0, dirtyW_ = 0, dirtyH_ = 0;
    int generation_ = 0;
    gpu::TextureHandle texture_;
};

}  // namespace engine
