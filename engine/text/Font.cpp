#include "engine/text/Font.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stb_truetype.h>

#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"

namespace engine {

struct FontFace::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

FontFace::~FontFace() = default;

std::shared_ptr<const FontFace> FontFace::open(const std::string& file) {
    // Faces are immutable once read, so a process-wide cache serves every engine and test.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const FontFace>> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(file); it != cache.end()) return it->second;

    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(file, "", "font file not found");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // stb_truetype trusts the tables it is handed; check the container first so that a truncated or
    // foreign file is refused instead of read out of bounds.
    const int offset = bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(bytes.data(), 0) : -1;
    auto face = std::shared_ptr<FontFace>(new FontFace());
    face->impl_ = std::make_unique<Impl>();
    face->impl_->bytes = std::move(bytes);
    auto& data = face->impl_->bytes;
    if (offset < 0 || !stbtt_InitFont(&face->impl_->info, data.data(), offset))
        throw Error(file, "", "not a TrueType font");
    // Every table offset stb_truetype found must lie inside the file, or later reads would not.
    const auto& info = face->impl_->info;
    for (int table : {info.loca, info.head, info.glyf, info.hhea, info.hmtx})
        if (table < 0 || static_cast<std::size_t>(table) + 4 > data.size())
            throw Error(file, "", "not a TrueType font (a table lies outside the file)");
    if (info.numGlyphs <= 0) throw Error(file, "", "not a TrueType font (no glyphs)");
    face->file_ = file;
    stbtt_GetFontVMetrics(&face->impl_->info, &face->ascent_, &face->descent_, &face->lineGap_);
    const unsigned char* head = data.data() + info.head;
    face->unitsPerEm_ = (head[18] << 8) | head[19];
    if (face->unitsPerEm_ <= 0) throw Error(file, "", "not a TrueType font (units per em is 0)");
    face->replacement_ = stbtt_FindGlyphIndex(&face->impl_->info, 0xFFFD);
    cache[file] = face;
    return face;
}

int FontFace::glyphIndex(char32_t codepoint) const {
    return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint));
}

int FontFace::advance(int glyph) const {
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph, &adv, &lsb);
    return adv;
}

int FontFace::kerning(int glyphA, int glyphB) const { return stbtt_GetGlyphKernAdvance(&impl_->info, glyphA, glyphB); }

bool FontFace::box(int glyph, int& x0, int& y0, int& x1, int& y1) const {
    if (stbtt_IsGlyphEmpty(&impl_->info, glyph)) return false;
    return stbtt_GetGlyphBox(&impl_->info, glyph, &x0, &y0, &x1, &y1) != 0;
}

std::vector<FontFace::OutlinePoint> FontFace::outline(int glyph) const {
    stbtt_vertex* v = nullptr;
    const int n = stbtt_GetGlyphShape(&impl_->info, glyph, &v);
    std::vector<OutlinePoint> out;
    out.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        OutlinePoint p{};
        switch (v[i].type) {
            case STBTT_vmove: p.kind = OutlinePoint::Kind::Move; break;
            case STBTT_vline: p.kind = OutlinePoint::Kind::Line; break;
            case STBTT_vcurve: p.kind = OutlinePoint::Kind::Curve; break;
            default: p.kind = OutlinePoint::Kind::Cubic; break;
        }
        p.point = Vec2(v[i].x, v[i].y);
        p.control = Vec2(v[i].cx, v[i].cy);
        p.control2 = Vec2(v[i].cx1, v[i].cy1);
        out.push_back(p);
    }
    stbtt_FreeShape(&impl_->info, v);
    return out;
}

void Font::onLoaded() {
    if (file.empty()) {
        face_ = FontFace::defaultFace();
        return;
    }
    std::filesystem::path p(file);
    if (p.is_relative() && Engine::exists()) p = std::filesystem::path(Engine::current().assets().contentDir()) / p;
    face_ = FontFace::open(p.string());
}

}  // namespace engine
