#include "engine/text/Font.h"

#include <filesystem>
#include <cstdint>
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

namespace {
unsigned u16(const std::vector<unsigned char>& b, std::size_t at) { return (unsigned(b[at]) << 8) | b[at + 1]; }
std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return (std::uint32_t(u16(b, at)) << 16) | u16(b, at + 2);
}

// A single TrueType or OpenType font whose directory's tables all lie inside the file.
bool tablesInside(const std::vector<unsigned char>& b) {
    if (b.size() < 12) return false;
    const std::uint32_t tag = u32(b, 0);
    if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */) return false;
    const std::size_t tables = u16(b, 4);
    if (tables == 0 || 12 + tables * 16 > b.size()) return false;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + i * 16;
        const std::uint64_t offset = u32(b, entry + 8), length = u32(b, entry + 12);
        if (offset + length > b.size()) return false;
    }
    return true;
}

// Every glyph's location points inside the glyph table (both location formats).
bool glyphsInside(const std::vector<unsigned char>& b, const stbtt_fontinfo& info) {
    if (static_cast<std::size_t>(info.head) + 54 > b.size() || static_cast<std::size_t>(info.hhea) + 36 > b.size())
        return false;
    if (!info.glyf) return true;  // outlines in CFF: nothing of this kind to check
    const std::size_t n = static_cast<std::size_t>(info.numGlyphs) + 1;
    const bool longOffsets = info.indexToLocFormat != 0;
    const std::size_t loca = static_cast<std::size_t>(info.loca);
    if (loca + n * (longOffsets ? 4 : 2) > b.size()) return false;
    for (std::size_t g = 0; g < n; ++g) {
        const std::uint64_t at = longOffsets ? u32(b, loca + g * 4) : std::uint64_t(u16(b, loca + g * 2)) * 2;
        if (static_cast<std::uint64_t>(info.glyf) + at > b.size()) return false;
    }
    return true;
}
}  // namespace

std::shared_ptr<const FontFace> FontFace::open(const std::string& file) {
    // Faces are immutable once read, so a process-wide cache serves every engine and test.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const FontFace>> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(file); it != cache.end()) return it->second;

    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(file, "", "font file not found");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // stb_truetype trusts the file it is handed: check the table directory and the glyph locations
    // first, so that a truncated or foreign file is refused instead of read out of bounds.
    if (!tablesInside(bytes)) throw Error(file, "", "not a TrueType font");
    auto face = std::shared_ptr<FontFace>(new FontFace());
    face->impl_ = std::make_unique<Impl>();
    face->impl_->bytes = std::move(bytes);
    auto& data = face->impl_->bytes;
    if (!stbtt_InitFont(&face->impl_->info, data.data(), 0)) throw Error(file, "", "not a TrueType font");
    const auto& info = face->impl_->info;
    if (info.numGlyphs <= 0 || info.head <= 0 || !glyphsInside(data, info))
        throw Error(file, "", "not a TrueType font (its glyph tables are damaged)");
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
    try {
        face_ = FontFace::open(p.string());
    } catch (const Error& e) {
        throw Error(e.file(), e.place(), e.bare() + " (the file of font asset \"" + path() + "\")");
    }
}

}  // namespace engine
