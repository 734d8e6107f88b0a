/*
 * Turns font files into shared faces and decides which faces a text draws with. Bytes pass a
 * table-length check, then FreeType's checks, then go to HarfBuzz; afterwards metrics and
 * character lookups come from HarfBuzz without a lock, while glyph loading happens under one mutex
 * per face. Outline and raster requests first ask outlineCost, whose verdict is remembered per
 * glyph, so an oversized glyph is refused before it is decomposed or rendered. FontSet::defaults
 * picks the base faces once per content folder, and Font::onLoaded layers an asset's own faces
 * over them. Both open files through the cache in FontFace::open, so equal paths give equal
 * pointers.
 */
#include "engine/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_FONT_FORMATS_H
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/FileText.h"
#include "engine/data/JsonText.h"
#include "engine/data/Reflection.h"
#include "engine/runtime/Engine.h"

#ifndef SATCHEL_SHIPPED_CONTENT_DIR
// Used when the build does not define the folder; being relative, it then depends on the working
// directory.
#define SATCHEL_SHIPPED_CONTENT_DIR "content"
#endif

namespace engine {

// Owns the native handles of one face. FreeType and HarfBuzz keep pointers into `bytes`, so it
// must not be changed or moved once they are created. Members are destroyed after the destructor's
// body, so the bytes outlive the handles.
struct FontFace::Impl {
    // The file as read, which FreeType and HarfBuzz parse in place.
    std::string bytes;
    // Every face has its own FreeType library, so the face's mutex is enough and two faces can be
    // rasterized at the same time. The handles start null so that a face abandoned halfway through
    // loading releases just what it had created.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    // FreeType's face keeps the size and the glyph slot of the last call: one caller at a time.
    mutable std::mutex ftMutex;
    // Under ftMutex: the verdict on each glyph's outline judged so far ("" when it can be drawn),
    // and whether a glyph that cannot be drawn was logged already.
    mutable std::map<int, std::string> verdicts;
    // Atomic rather than guarded by ftMutex: rasterize reports while holding that mutex, but
    // reportUndrawable is public and can be called without it.
    mutable std::atomic<bool> reported{false};

    // Dependents go first. FT_Done_FreeType also destroys the faces still open in the library, so
    // FT_Done_Face after it would touch freed memory.
    ~Impl() {
        if (hbFont) hb_font_destroy(hbFont);
        if (hbFace) hb_face_destroy(hbFace);
        if (blob) hb_blob_destroy(blob);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Defined here because unique_ptr needs the complete Impl to delete it, and the header has just
// its declaration.
FontFace::~FontFace() = default;

namespace {

// Reads a big-endian 32-bit number: bytes 00 01 00 00 give 0x00010000. The caller must have
// checked that four bytes exist at `at`. The cast to unsigned char keeps bytes from 0x80 up from
// being sign-extended into the higher bits.
std::uint32_t be32(const std::string& s, std::size_t at) {
    const auto b = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(s[i])}; };
    return (b(at) << 24) | (b(at + 1) << 16) | (b(at + 2) << 8) | b(at + 3);
}

// The first table of an OpenType file that runs past the file's end, as a reason; empty when every
// table is whole (or the bytes are no OpenType file at all, which FreeType judges). FreeType reads
// what is there of a cut table and gives the glyphs past the cut no outline, so a cut font would
// open and draw every text blank.
std::string cutTable(const std::string& b) {
    // A collection holds several fonts; the offset of its first one sits at byte 12, hence the 16
    // bytes required. That first font is the one fromFile opens, with index 0 in both libraries.
    std::size_t dir = 0;
    if (b.size() >= 16 && be32(b, 0) == 0x74746366 /* ttcf */) dir = be32(b, 12);
    // The offset is compared before it is subtracted, since the unsigned difference would wrap for
    // an offset past the end. Twelve bytes are the header in front of the table records.
    if (dir > b.size() || b.size() - dir < 12) return {};
    const std::uint32_t version = be32(b, dir);
    if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4F54544F /* OTTO */) return {};
    const std::size_t tables = (std::size_t{static_cast<unsigned char>(b[dir + 4])} << 8) |
                               static_cast<unsigned char>(b[dir + 5]);
    const std::string size = std::to_string(b.size()) + " bytes";
    // Each table record takes 16 bytes, so ten tables in a plain file need 12 + 160 = 172 bytes.
    // This must hold before the loop reads any record.
    if (b.size() - dir - 12 < tables * 16)
        return "cut short: its table directory needs " + std::to_string(dir + 12 + tables * 16) +
               " bytes, the file has " + size;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t rec = dir + 12 + i * 16;
        // Added in 64 bits because offset and length each fill 32: offset 0xFFFFFFF0 with length
        // 0x20 would wrap to 0x10 and look as if it fitted.
        const std::uint64_t end = std::uint64_t{be32(b, rec + 8)} + be32(b, rec + 12);
        if (end > b.size()) {
            std::string tag = b.substr(rec, 4);
            // The tag comes straight from the file, so bytes outside printable ASCII become '?'
            // before they reach an error message.
            for (char& c : tag)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
            return "cut short: its table '" + tag + "' runs to byte " + std::to_string(end) + ", the file has " + size;
        }
    }
    return {};
}

}  // namespace

std::shared_ptr<const FontFace> FontFace::fromBytes(std::vector<unsigned char> bytes, const std::string& name) {
    return fromFile(std::string(bytes.begin(), bytes.end()), name);
}

// Builds a face in order of dependence: bytes, FreeType face, checks, HarfBuzz objects, metrics,
// character table. The handles belong to Impl from the start, so a throw at any step releases the
// earlier ones. The bytes reach their final place before either library is given a pointer to
// them.
std::shared_ptr<const FontFace> FontFace::fromFile(std::string bytes, const std::string& name) {
    auto face = std::shared_ptr<FontFace>(new FontFace());
    face->impl_ = std::make_unique<Impl>();
    face->file_ = name;
    Impl& im = *face->impl_;
    im.bytes = std::move(bytes);
    if (im.bytes.empty()) throw Error(name, "", "not a font (the file is empty)");
    if (const std::string cut = cutTable(im.bytes); !cut.empty()) throw Error(name, "", "not a font (" + cut + ")");
    if (FT_Init_FreeType(&im.library) != 0) throw Error(name, "", "FreeType could not start");
    if (const FT_Error err = FT_New_Memory_Face(im.library, reinterpret_cast<const FT_Byte*>(im.bytes.data()),
                                                static_cast<FT_Long>(im.bytes.size()), 0, &im.face);
        err != 0) {
        // Kept null after a failure, so the destructor does not close a face that was never
        // opened.
        im.face = nullptr;
        // FT_Error_String gives null when FreeType was built without its error texts, so the
        // number is printed as well.
        const char* why = FT_Error_String(err);
        throw Error(name, "", std::string("not a font FreeType can read (") + (why ? why : "error") + ", code " +
                                  std::to_string(err) + ")");
    }
    FT_Face f = im.face;
    if (!FT_IS_SCALABLE(f)) throw Error(name, "", "not an outline font (bitmap fonts are not supported)");
    // Only TrueType outlines: their cost per glyph can be judged before drawing it (glyphProblem),
    // where a CFF or Type 1 program's cannot.
    if (const char* format = FT_Get_Font_Format(f); !format || std::string(format) != "TrueType")
        throw Error(name, "", std::string("not a TrueType outline font (its outlines are ") + (format ? format : "unknown") +
                                  "; only TrueType outlines are drawn)");
    if (f->num_glyphs <= 0) throw Error(name, "", "not a font (it has no glyphs)");
    if (f->units_per_EM == 0) throw Error(name, "", "not a font (units per em is 0)");
    // A check on the font more than a setup step: later lookups go through HarfBuzz, not through
    // the character map selected here.
    if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0) throw Error(name, "", "the font has no Unicode character map");
    // HarfBuzz reads the same bytes for the character map, metrics and shaping; it never writes them.
    im.blob = hb_blob_create(im.bytes.data(), static_cast<unsigned>(im.bytes.size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    im.hbFace = hb_face_create(im.blob, 0);
    im.hbFont = hb_font_create(im.hbFace);
    hb_ot_font_set_funcs(im.hbFont);
    face->unitsPerEm_ = f->units_per_EM;
    // With the scale equal to the units per em, HarfBuzz answers in font units: an advance stored
    // as 1000 is returned as 1000, whatever size the text is drawn at.
    hb_font_set_scale(im.hbFont, face->unitsPerEm_, face->unitsPerEm_);
    hb_font_extents_t ext{};
    // HarfBuzz's line metrics are used when they give a positive ascender; otherwise FreeType's
    // face fields stand in.
    if (hb_font_get_h_extents(im.hbFont, &ext) && ext.ascender > 0) {
        face->ascent_ = ext.ascender;
        face->descent_ = ext.descender;
        face->lineGap_ = ext.line_gap;
    } else {
        face->ascent_ = f->ascender;
        face->descent_ = f->descender;
        // FreeType's height is the distance between baselines, so the gap is what remains after
        // the ascender and the negative descender: height 2500, ascender 1900 and descender -500
        // leave 100. A height smaller than the extent gives 0 instead of a negative gap.
        face->lineGap_ = std::max(0, f->height - (f->ascender - f->descender));
    }
    // Filled before the face is handed out, because glyphIndex answers from this table alone below
    // 128. A character the font lacks is stored as 0.
    for (char32_t c = 0; c < 128; ++c) {
        hb_codepoint_t g = 0;
        face->ascii_[c] = hb_font_get_nominal_glyph(im.hbFont, c, &g) ? static_cast<int>(g) : 0;
    }
    face->replacement_ = face->glyphIndex(0xFFFD);
    return face;
}

// The lock is held while the file is read, so two threads asking for one file parse it once. The
// key is the path exactly as given: two spellings of one file make two faces. A failed read stores
// nothing, so the next call tries again; entries are never removed, so a file changed on disk is
// not read again.
std::shared_ptr<const FontFace> FontFace::open(const std::string& file) {
    // Faces are immutable once read, so a process-wide cache serves every engine and test.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const FontFace>> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(file); it != cache.end()) return it->second;
    // In one block, not a byte at a time through a stream iterator: fonts are read at start-up,
    // and a call per byte over a whole font is start-up time for nothing.
    std::string text;
    try {
        text = readFileText(file);
    } catch (const Error& e) {
        throw Error(file, "", "font " + e.bare());
    }
    auto face = fromFile(std::move(text), file);
    cache[file] = face;
    return face;
}

// Builds the whole default set, so a bad bold face or fallback list raises its Error here too.
std::shared_ptr<const FontFace> FontFace::defaultFace() { return FontSet::defaults().regular; }

std::string FontFace::name() const { return std::filesystem::path(file_).filename().string(); }

// The pointer belongs to the face: the caller must keep the face alive while shaping and must not
// destroy the font.
hb_font_t* FontFace::shaper() const { return impl_->hbFont; }

int FontFace::glyphIndex(char32_t codepoint) const {
    if (codepoint < 128) return ascii_[codepoint];
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(impl_->hbFont, codepoint, &g) ? static_cast<int>(g) : 0;
}

int FontFace::advance(int glyph) const {
    return hb_font_get_glyph_h_advance(impl_->hbFont, static_cast<hb_codepoint_t>(glyph));
}

// Unscaled kerning is in font units, so it can be added to advance(). Without that flag it would
// depend on the size the last rasterize call left in the face. A failure counts as no kerning.
int FontFace::kerning(int glyphA, int glyphB) const {
    if (!FT_HAS_KERNING(impl_->face)) return 0;
    std::lock_guard lock(impl_->ftMutex);
    FT_Vector k{};
    if (FT_Get_Kerning(impl_->face, static_cast<FT_UInt>(glyphA), static_cast<FT_UInt>(glyphB), FT_KERNING_UNSCALED,
                       &k) != 0)
        return 0;
    return static_cast<int>(k.x);
}

// HarfBuzz gives the top edge and a height that is normally negative: y_bearing 1400 with height
// -1400 becomes y0 = 0 and y1 = 1400. When the result is false the four outputs are left
// untouched.
bool FontFace::box(int glyph, int& x0, int& y0, int& x1, int& y1) const {
    hb_glyph_extents_t e{};
    if (!hb_font_get_glyph_extents(impl_->hbFont, static_cast<hb_codepoint_t>(glyph), &e)) return false;
    if (e.width == 0 || e.height == 0) return false;
    x0 = e.x_bearing;
    x1 = e.x_bearing + e.width;
    y1 = e.y_bearing;
    y0 = e.y_bearing + e.height;  // height runs down: negative
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    return true;
}

// Returns the outline in font units as drawing steps, one per FreeType callback, with curves kept
// as curves.
std::vector<FontFace::OutlinePoint> FontFace::outline(int glyph) const {
    std::vector<OutlinePoint> out;
    std::lock_guard lock(impl_->ftMutex);
    // The verdict comes before the load for two reasons: it bounds the work, and judging a glyph
    // overwrites the face's glyph slot, so the outline must be loaded afterwards.
    if (!outlineCost(glyph).empty()) return out;
    if (FT_Load_Glyph(impl_->face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE) != 0) return out;
    if (impl_->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return out;
    auto v = [](const FT_Vector* p) { return Vec2(static_cast<float>(p->x), static_cast<float>(p->y)); };
    // FreeType takes plain function pointers, so the callbacks cannot capture; the output vector
    // and the converter reach them through the user pointer.
    struct Ctx {
        std::vector<OutlinePoint>* out;
        decltype(v)* conv;
    } ctx{&out, &v};
    // Zero-initialised so that FreeType's shift and delta are 0 and leave the coordinates as they
    // are. Each callback returns 0, as any other value would stop the walk.
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* c = static_cast<Ctx*>(u);
        c->out->push_back({OutlinePoint::Kind::Move, (*c->conv)(to), {}, {}});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        auto* c = static_cast<Ctx*>(u);
        c->out->push_back({OutlinePoint::Kind::Line, (*c->conv)(to), {}, {}});
        return 0;
    };
    // FreeType passes the control point first and the end point last; OutlinePoint stores the end
    // point first, so every kind keeps its destination in `point`.
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* u) {
        auto* c = static_cast<Ctx*>(u);
        c->out->push_back({OutlinePoint::Kind::Curve, (*c->conv)(to), (*c->conv)(control), {}});
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        auto* c = static_cast<Ctx*>(u);
        c->out->push_back({OutlinePoint::Kind::Cubic, (*c->conv)(to), (*c->conv)(c1), (*c->conv)(c2)});
        return 0;
    };
    FT_Outline_Decompose(&impl_->face->glyph->outline, &funcs, &ctx);
    return out;
}

namespace {
// The total cost of drawing a glyph, including everything its parts draw; `components` is 0 for a
// simple outline.
struct GlyphCost {
    long points = 0, contours = 0, components = 0;
};
}  // namespace

// Gives the reason the glyph is refused, or an empty text, and remembers either. The caller must
// already hold ftMutex: this uses the face's slot and the verdict map, and the mutex is not
// recursive, so it cannot be taken again here.
std::string FontFace::outlineCost(int glyph) const {
    Impl& im = *impl_;
    if (auto it = im.verdicts.find(glyph); it != im.verdicts.end()) return it->second;
    FT_Face f = im.face;
    // Checked before any load, as a negative index would turn into a huge unsigned one in the
    // casts below.
    if (glyph < 0 || glyph >= f->num_glyphs)
        return im.verdicts[glyph] = "there is no glyph " + std::to_string(glyph) + " (the font has " +
                                    std::to_string(f->num_glyphs) + ")";
    // The composite tree is walked one level at a time (FT_LOAD_NO_RECURSE reads a glyph's own
    // record only), each glyph's cost summed once and reused, so judging costs no more than the
    // glyphs it reads, however often a crafted font nests and repeats its parts.
    std::map<int, GlyphCost> costs;
    // The glyphs on the path from the root down to the current one. Meeting one of them again is a
    // cycle, such as 7 using 9 and 9 using 7. A part merely used twice side by side is no cycle,
    // because its mark is cleared once it is summed.
    std::map<int, bool> open;
    std::string why;
    // Sets `why` for the first limit passed and tells whether there is a reason. The limits are
    // inclusive: 256 parts pass and 257 do not.
    auto over = [&](const GlyphCost& c) {
        if (c.components > kMaxGlyphComponents)
            why = "it draws more than " + std::to_string(kMaxGlyphComponents) + " composite parts";
        else if (c.points > kMaxGlyphPoints)
            why = "its outline has more than " + std::to_string(kMaxGlyphPoints) + " points";
        else if (c.contours > kMaxGlyphContours)
            why = "its outline has more than " + std::to_string(kMaxGlyphContours) + " contours";
        return !why.empty();
    };
    // Returns the cost of `g` with its parts, or sets `why`, in which case the returned cost means
    // nothing and the caller must stop. The lambda gets itself as an argument because it cannot
    // name itself.
    auto walk = [&](auto& self, int g, int depth) -> GlyphCost {
        if (auto it = costs.find(g); it != costs.end()) return it->second;
        // The requested glyph is depth 0, so five levels of parts below it are accepted and a
        // sixth is refused. This also bounds the recursion on the stack.
        if (depth > 5) {
            why = "its composite parts nest deeper than 5 levels";
            return {};
        }
        if (open[g]) {
            why = "its composite parts contain themselves";
            return {};
        }
        if (const FT_Error err = FT_Load_Glyph(f, static_cast<FT_UInt>(g), FT_LOAD_NO_RECURSE | FT_LOAD_NO_SCALE); err != 0) {
            const char* e = FT_Error_String(err);
            why = "its outline cannot be read (" + std::string(e ? e : "error") + ", code " + std::to_string(err) + ")";
            return {};
        }
        FT_GlyphSlot slot = f->glyph;
        GlyphCost cost;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            cost.points = slot->outline.n_points;
            cost.contours = slot->outline.n_contours;
        } else if (slot->format == FT_GLYPH_FORMAT_COMPOSITE) {
            // The part indices are copied out before descending, because loading a part overwrites
            // the slot they are read from.
            std::vector<int> parts;
            for (FT_UInt i = 0; i < slot->num_subglyphs; ++i) {
                FT_Int index = 0, arg1 = 0, arg2 = 0;
                FT_UInt flags = 0;
                FT_Matrix m{};
                if (FT_Get_SubGlyph_Info(slot, i, &index, &flags, &arg1, &arg2, &m) != 0) {
                    why = "its composite parts cannot be read";
                    return {};
                }
                parts.push_back(index);
                // One part over the limit is enough: each part adds at least 1 to the count, so
                // the 257th makes the sum fail below without the rest being read.
                if (static_cast<long>(parts.size()) > kMaxGlyphComponents) break;
            }
            open[g] = true;
            for (int part : parts) {
                const GlyphCost c = self(self, part, depth + 1);
                if (!why.empty()) return {};
                cost.points += c.points;
                cost.contours += c.contours;
                // The part itself counts as well as what it contains. A glyph with a simple part
                // and a part made of three simple ones costs (0 + 1) + (3 + 1) = 5.
                cost.components += c.components + 1;
                // Tested after each part, so the sums stop growing soon after a limit is passed.
                if (over(cost)) return {};
            }
            open[g] = false;
        } else if (slot->format != FT_GLYPH_FORMAT_NONE) {
            why = "it is not an outline";
            return {};
        }
        // A simple outline has not been measured against the limits yet; a composite was checked
        // part by part in the loop.
        over(cost);
        return costs[g] = cost;
    };
    walk(walk, glyph, 0);
    return im.verdicts[glyph] = why;
}

// The mutex is released before box(), which asks HarfBuzz alone. The outline is judged first, so
// an index outside the font gets its own reason and never reaches box().
std::string FontFace::glyphProblem(int glyph, bool blank) const {
    {
        std::lock_guard lock(impl_->ftMutex);
        if (std::string why = outlineCost(glyph); !why.empty()) return why;
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!blank && !box(glyph, x0, y0, x1, y1)) return "it has no outline";
    return {};
}

void FontFace::reportUndrawable(int glyph, const std::string& why) const {
    // exchange returns the previous value, so when several threads report at once exactly one of
    // them writes the line.
    if (impl_->reported.exchange(true)) return;
    Log::error(file_ + ": glyph " + std::to_string(glyph) + " cannot be drawn (" + why +
               "); it and any other such glyph of this font show blank");
}

FontFace::GlyphBitmap FontFace::rasterize(int glyph, float pixelSize) const {
    GlyphBitmap b;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(pixelSize > 0) || pixelSize > 4096) return b;
    std::lock_guard lock(impl_->ftMutex);
    if (const std::string why = outlineCost(glyph); !why.empty()) {
        reportUndrawable(glyph, why);
        return b;
    }
    FT_Face f = impl_->face;
    // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: 16 pixels become
    // 1024, and 12.3 become 787 after rounding. The size is set on every call because the face is
    // shared and keeps the last one.
    if (FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(pixelSize * 64.f + 0.5f), 72, 72) != 0) return b;
    if (const FT_Error err = FT_Load_Glyph(f, static_cast<FT_UInt>(glyph), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        err != 0) {
        const char* e = FT_Error_String(err);
        reportUndrawable(glyph, "its outline cannot be read (" + std::string(e ? e : "error") + ", code " +
                                    std::to_string(err) + ")");
        return b;
    }
    if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        reportUndrawable(glyph, "it is not an outline");
        return b;
    }
    if (f->glyph->outline.n_points == 0) return b;  // a blank
    FT_BBox cbox{};
    FT_Outline_Get_CBox(&f->glyph->outline, &cbox);
    // The control box is in 64ths of a pixel: xMin 64 and xMax 1344 make 20 pixels. It encloses
    // the control points too, so it can be larger than the ink but not smaller.
    const double wide = (static_cast<double>(cbox.xMax) - static_cast<double>(cbox.xMin)) / 64.0;
    const double tall = (static_cast<double>(cbox.yMax) - static_cast<double>(cbox.yMin)) / 64.0;
    // Tested before rendering, which would allocate a bitmap of this size. It cannot be part of
    // the remembered verdict, since the same glyph may fit at one size and not at another.
    if (wide > kMaxGlyphPixels || tall > kMaxGlyphPixels) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "at %g pixels per em it is %.0f by %.0f pixels, more than %d a side",
                      static_cast<double>(pixelSize), wide, tall, kMaxGlyphPixels);
        reportUndrawable(glyph, buf);
        return b;
    }
    if (const FT_Error err = FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL); err != 0) {
        const char* e = FT_Error_String(err);
        reportUndrawable(glyph, "FreeType cannot render it (" + std::string(e ? e : "error") + ", code " +
                                    std::to_string(err) + ")");
        return b;
    }
    const FT_Bitmap& bm = f->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return b;
    b.width = static_cast<int>(bm.width);
    b.height = static_cast<int>(bm.rows);
    b.left = f->glyph->bitmap_left;
    b.top = f->glyph->bitmap_top;
    b.coverage.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
    for (int row = 0; row < b.height; ++row) {
        // With a negative pitch the first row in memory is the bottom one, so rows are read from
        // the end: with 3 rows and pitch -8, the top row starts at byte 16. Copying `width` bytes
        // leaves out the padding between rows.
        const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch
                                                 : bm.buffer + static_cast<std::ptrdiff_t>(b.height - 1 - row) * -bm.pitch;
        std::copy(src, src + b.width, b.coverage.begin() + static_cast<std::ptrdiff_t>(row) * b.width);
    }
    return b;
}

// Bold wins when both styles are asked for and a bold face exists, so bold italic text is drawn
// upright bold. `regular` must be set, as it is the last resort.
const FontFace& FontSet::styled(bool isBold, bool isItalic) const {
    if (isBold && bold) return *bold;
    if (isItalic && italic) return *italic;
    return *regular;
}

namespace {

// One entry of the fallback list; `fail` (which throws) gets the place below the entry and why.
FontFallbacks::Face readFallbackFace(const nlohmann::json& j,
                                     const std::function<void(const std::string&, const std::string&)>& fail) {
    FontFallbacks::Face face;
    if (!j.is_object()) {
        fail("", "expected a face, {\"file\": \"Fonts/Loma.ttf\", \"source\": \"/usr/share/fonts/...\"}, got " +
                     describeJson(j));
        return face;
    }
    for (const auto& [key, value] : j.items()) {
        if (key != "file" && key != "source") {
            fail("/" + pointerToken(key), "unknown key; a face has \"file\" (inside the content folder) and \"source\" "
                                          "(the full face the build cuts it from)");
            return face;
        }
        if (!value.is_string()) {
            fail("/" + key, "expected a text, got " + describeJson(value));
            return face;
        }
        (key == "file" ? face.file : face.source) = value.get<std::string>();
    }
    // A missing "file" and an empty one are refused alike; "source" may be left out.
    if (face.file.empty()) fail("/file", "a face needs its file inside the content folder (\"Fonts/Loma.ttf\")");
    return face;
}

// The list as the file holds it, read without an asset database: the default faces are asked for
// by tools and tests that have none.
std::vector<FontFallbacks::Face> readFallbackList(const std::string& file) {
    const nlohmann::json doc = parseJsonText(readFileText(file), file);
    if (!doc.is_object() || !doc.contains("type") || doc["type"] != "FontFallbacks")
        throw Error(file, "/type", "expected \"FontFallbacks\": this file lists the fallback faces");
    if (!doc.contains("fields") || !doc["fields"].is_object() || !doc["fields"].contains("faces") ||
        !doc["fields"]["faces"].is_array())
        throw Error(file, "/fields/faces", "expected the list of fallback faces, tried in order");
    std::vector<FontFallbacks::Face> faces;
    const nlohmann::json& list = doc["fields"]["faces"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string place = "/fields/faces/" + std::to_string(i);
        // Adds the entry's place to the part reported: a misspelt key \"sorce\" in the third entry
        // is reported at /fields/faces/2/sorce.
        faces.push_back(readFallbackFace(list[i], [&](const std::string& at, const std::string& why) {
            throw Error(file, place + at, why);
        }));
    }
    return faces;
}

}  // namespace

// Opens the whole list or throws at the first bad entry. The result keeps the list's order, which
// is the order the faces are tried in.
std::vector<std::shared_ptr<const FontFace>> FontFallbacks::open(const std::vector<Face>& faces,
                                                                 const std::string& contentDir,
                                                                 const std::string& listFile) {
    std::vector<std::shared_ptr<const FontFace>> out;
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const std::string place = "/fields/faces/" + std::to_string(i) + "/file";
        const Face& f = faces[i];
        std::string file;
        try {
            // Resolved before the disk is asked, so a path that leaves the content folder is
            // refused without being looked up.
            file = contentFontPath(contentDir, f.file, listFile);
        } catch (const Error& e) {
            throw Error(listFile, place, e.bare());
        }
        // Normalised so that "Fonts/./Loma.ttf" and "Fonts/Loma.ttf" count as one face. The
        // comparison is on text alone; links are not followed.
        const std::string key = std::filesystem::path(f.file).lexically_normal().generic_string();
        if (const auto it = seen.find(key); it != seen.end())
            throw Error(listFile, place, "\"" + f.file + "\" is listed already (entry " + std::to_string(it->second) +
                                             "); each face is tried once, where it is first listed");
        seen[key] = i;
        // With an error code, a failing file system query counts as a missing file and gets the
        // Error below, naming the entry, instead of a filesystem exception.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            throw Error(listFile, place,
                        "fallback face \"" + f.file + "\" is not in the content folder" +
                            (f.source.empty() ? std::string("; add the font file there")
                                              : "; the build cuts it from " + f.source +
                                                    " (is its font package installed? then build once)"));
        try {
            out.push_back(FontFace::open(file));
        } catch (const Error& e) {
            throw Error(listFile, place, "fallback face \"" + f.file + "\": " + e.bare());
        }
    }
    return out;
}

// Run for its checks: the faces are dropped here but stay in FontFace's cache, so a bad entry is
// reported when the asset loads. Without an engine there is no content folder to look in.
void FontFallbacks::onLoaded() {
    if (!Engine::exists()) return;
    const AssetDatabase& db = Engine::current().assets();
    (void)open(faces, db.contentDir(), db.displayFile(path()));
}

const FontSet& FontSet::defaults() {
    static std::mutex mutex;
    // Owns the sets, keyed by the folders they were read from, while `chosen` maps a content
    // folder to one of them. Map nodes do not move and nothing is erased, so the stored pointers
    // and returned references stay valid.
    static std::map<std::string, FontSet> sets;
    namespace fs = std::filesystem;
    const std::string content = Engine::exists() ? Engine::current().assets().contentDir() : std::string();
    // Every text asks, and choosing the folders costs two file system calls: a content folder's
    // faces are chosen once per process, as a running --watch keeps the faces it started with.
    static std::map<std::string, const FontSet*> chosen;
    std::unique_lock lock(mutex);
    if (auto it = chosen.find(content); it != chosen.end()) return *it->second;
    // The file system is queried without the lock. Another thread may build the same set
    // meanwhile, which is why `sets` is searched again after locking.
    lock.unlock();
    const std::string list = std::string(kFallbackList) + ".json";
    std::string dir = content;
    // The regular face alone decides the folder: a content that brings its own must bring the bold
    // and oblique ones too, or opening them throws.
    if (dir.empty() || !fs::exists(fs::path(dir) / kRegular)) dir = SATCHEL_SHIPPED_CONTENT_DIR;
    // A content's own list wins, so that a content adds a script's face without copying DejaVu;
    // without one, the list beside the faces (or, in a content with faces but no list, the CJK face).
    const std::string listDir = !content.empty() && fs::exists(fs::path(content) / list) ? content : dir;
    lock.lock();
    // Content folders that resolve to the same two folders share one set, as several scratch
    // contents without fonts do.
    const std::string key = dir + '\n' + listDir;
    if (auto it = sets.find(key); it != sets.end()) return *(chosen[content] = &it->second);
    const fs::path root(dir);
    FontSet set;
    set.regular = FontFace::open((root / kRegular).string());
    set.bold = FontFace::open((root / kBold).string());
    set.italic = FontFace::open((root / kItalic).string());
    const std::string listFile = listDir + "/" + list;
    // An existing list replaces the CJK face rather than adding to it, so a list that should cover
    // those characters must name such a face itself.
    if (fs::exists(listFile)) set.fallbacks = FontFallbacks::open(readFallbackList(listFile), listDir, listFile);
    else set.fallbacks.push_back(FontFace::open((root / kCjk).string()));
    // Stored after every face has opened, so an Error leaves both maps without this entry and the
    // next call tries again.
    return *(chosen[content] = &sets.emplace(key, std::move(set)).first->second);
}

std::string contentFontPath(const std::string& contentDir, const std::string& file, const std::string& owner) {
    const std::filesystem::path p(file);
    // On Windows "C:Title.ttf" and "/Title.ttf" are not absolute, yet joining them to the content
    // folder would replace part or all of it, so root names and root directories are refused as
    // well.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
        throw Error(owner, "", "font file \"" + file + "\" is an absolute path; name a file inside the content folder");
    // Normalising first lets "Fonts/../Title.ttf" pass, as it stays inside, while
    // "Fonts/../../Title.ttf" becomes "../Title.ttf" and is refused.
    for (const auto& part : p.lexically_normal())
        if (part == "..")
            throw Error(owner, "", "font file \"" + file + "\" leaves the content folder; name a file inside it");
    return (std::filesystem::path(contentDir) / p).string();
}

void Font::onLoaded() {
    const FontSet& base = FontSet::defaults();
    const std::string dir = Engine::exists() ? Engine::current().assets().contentDir() : std::string();
    // Opens one of the asset's files and adds the field and the asset to the Error, since one font
    // file may be named by several assets.
    auto load = [&](const std::string& f, const std::string& field) -> std::shared_ptr<const FontFace> {
        const std::string where = path().empty() ? std::string("Font") : path();
        try {
            return FontFace::open(contentFontPath(dir, f, where));
        } catch (const Error& e) {
            throw Error(e.file(), e.place(), e.bare() + " (the " + field + " of font asset \"" + where + "\")");
        }
    };
    // Starts from an empty set, so loading the asset again does not append to the fallbacks of the
    // previous load.
    set_ = FontSet{};
    set_.regular = file.empty() ? base.regular : load(file, "file");
    // An asset with its own regular face and no bold one draws bold text with that regular face,
    // not with DejaVu Bold, which would mix two designs. DejaVu's bold is used when the asset
    // names neither file.
    set_.bold = bold.empty() ? (file.empty() ? base.bold : set_.regular) : load(bold, "bold face");
    set_.italic = italic.empty() ? (file.empty() ? base.italic : set_.regular) : load(italic, "italic face");
    for (const std::string& f : fallbacks) set_.fallbacks.push_back(load(f, "fallback"));
    // The default faces come last, so any font still gets DejaVu's scripts and the listed fallbacks.
    if (set_.regular != base.regular) set_.fallbacks.push_back(base.regular);
    for (const auto& f : base.fallbacks) set_.fallbacks.push_back(f);
}

// Lets reflection read and write a list entry. Reading shares readFallbackFace with the path that
// needs no asset database, so both accept the same entries. It must stand before
// registerTextTypes, which uses it through the "faces" field.
template <>
struct Codec<FontFallbacks::Face> {
    static void read(FontFallbacks::Face& v, const Json& j, const LoadContext& c, const std::string& p) {
        v = readFallbackFace(j, [&](const std::string& at, const std::string& why) { c.fail(p + at, why); });
    }
    static Json write(const FontFallbacks::Face& v) {
        Json out = {{"file", v.file}};
        // Left out when empty, so a face committed as it is gets written back without a "source"
        // key.
        if (!v.source.empty()) out["source"] = v.source;
        return out;
    }
    // Mirrors the keys readFallbackFace accepts; a key added to one must be added to the other.
    static Json schema() {
        return {{"type", "object"},
                {"properties", {{"file", {{"type", "string"}}}, {"source", {{"type", "string"}}}}},
                {"required", {"file"}},
                {"additionalProperties", false}};
    }
};

void registerTextTypes() {
    reflect<FontFallbacks>("FontFallbacks")
        .base<Asset>()
        .field("faces", &FontFallbacks::faces)
        .tooltip("Faces tried in order, after a text's own, for a character it lacks: {\"file\": inside the content "
                 "folder, \"source\": the full face the build cuts it from}.");
}

}  // namespace engine
