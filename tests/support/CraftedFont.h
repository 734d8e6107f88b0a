/*
 * Collects glyph outlines as ready-made TrueType records and, on request, wraps them in the seven
 * tables and the directory of a complete font file held in memory. Glyphs are numbered in the
 * order they are added, and those numbers are what composites and the character map refer to. Add
 * glyphs and mappings first, then call bytes(), which changes nothing and can be called again
 * after more are added. Multi-byte values are written high byte first, as the format requires.
 */
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A minimal TrueType font made in memory, for glyphs no real font has: one far too costly to draw.
// Glyph 0 is a small square; each further glyph is what `simple` or `composite` made it.
class CraftedFont {
public:
    // A glyph of `contours` contours sharing `points` on-curve points, spread over a box `size` units wide.
    int simple(int points, int contours = 1, int size = 500) {
        std::vector<std::uint8_t> g;
        put16(g, static_cast<std::uint16_t>(contours));
        for (int v : {0, 0, size, size}) put16(g, static_cast<std::uint16_t>(v));
        // Each entry is the index of a contour's last point: 10 points in 3 contours give 2, 5 and
        // 9. There must be at least as many points as contours, or the first index falls below
        // zero.
        for (int c = 0; c < contours; ++c)
            put16(g, static_cast<std::uint16_t>(c == contours - 1 ? points - 1 : (points * (c + 1)) / contours - 1));
        put16(g, 0);  // no instructions
        for (int p = 0; p < points; ++p) g.push_back(0x01);  // on curve, two-byte deltas
        std::vector<int> xs, ys;
        int x = 0, y = 0;
        for (int p = 0; p < points; ++p) {
            // The points zigzag between the left and right edges while rising from 0 to `size`.
            // Four points at size 500 are (0,0), (500,166), (0,333) and (500,500). Long crossing
            // edges make a glyph with many points costly to fill.
            const int nx = (p % 2) ? size : 0, ny = (p * size) / (points > 1 ? points - 1 : 1);
            // Coordinates are stored as signed 16-bit steps from the previous point, so `size`
            // must not exceed 32767.
            xs.push_back(nx - x), ys.push_back(ny - y);
            x = nx, y = ny;
        }
        for (int d : xs) put16(g, static_cast<std::uint16_t>(d));
        for (int d : ys) put16(g, static_cast<std::uint16_t>(d));
        glyphs_.push_back(std::move(g));
        return static_cast<int>(glyphs_.size()) - 1;
    }
    // A composite glyph drawing `part` `times` times.
    int composite(int part, int times) {
        std::vector<std::uint8_t> g;
        put16(g, 0xFFFF);  // -1 contours: composite
        for (int v : {0, 0, 500, 500}) put16(g, static_cast<std::uint16_t>(v));
        for (int i = 0; i < times; ++i) {
            // Every part but the last carries 0x0020: three parts give 0x0023, 0x0023, 0x0003.
            // `times` must be at least 1, since a composite record needs a part. When `part` is
            // itself a composite the counts multiply, so 100 times 100 makes 10000 drawings from
            // two small records.
            put16(g, static_cast<std::uint16_t>(0x0003 | (i + 1 < times ? 0x0020 : 0)));  // word xy args, more follow
            put16(g, static_cast<std::uint16_t>(part));
            put16(g, 0), put16(g, 0);
        }
        glyphs_.push_back(std::move(g));
        return static_cast<int>(glyphs_.size()) - 1;
    }
    // An empty glyph (no outline).
    int blank() {
        // An empty record gives two equal offsets in loca, which is how the format marks a glyph
        // without outline.
        glyphs_.emplace_back();
        return static_cast<int>(glyphs_.size()) - 1;
    }
    // Mapping a character again replaces its glyph. The table written holds 16-bit codes, so `c`
    // must lie below 0xFFFF.
    void map(char32_t c, int glyph) { cmap_[c] = glyph; }
    // The number the next added glyph will get, which lets a composite refer to itself or to a
    // glyph still to come.
    int next() const { return static_cast<int>(glyphs_.size()); }

    std::vector<unsigned char> bytes(int unitsPerEm = 1000) const {
        const int n = static_cast<int>(glyphs_.size());
        std::vector<std::uint8_t> glyf, loca;
        for (const auto& g : glyphs_) {
            put32(loca, static_cast<std::uint32_t>(glyf.size()));
            glyf.insert(glyf.end(), g.begin(), g.end());
            while (glyf.size() % 4) glyf.push_back(0);
        }
        // One offset more than there are glyphs: a glyph's length is the next offset minus its
        // own.
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        std::vector<std::uint8_t> head;
        put32(head, 0x00010000), put32(head, 0x00010000), put32(head, 0), put32(head, 0x5F0F3CF5);
        put16(head, 0), put16(head, static_cast<std::uint16_t>(unitsPerEm));
        for (int i = 0; i < 4; ++i) put32(head, 0);  // created, modified
        for (int v : {0, 0, 500, 500}) put16(head, static_cast<std::uint16_t>(v));
        put16(head, 0), put16(head, 8), put16(head, 2), put16(head, 1), put16(head, 0);  // long offsets
        std::vector<std::uint8_t> hhea;
        put32(hhea, 0x00010000), put16(hhea, 800), put16(hhea, static_cast<std::uint16_t>(-200)), put16(hhea, 0);
        put16(hhea, 600);
        for (int i = 0; i < 3; ++i) put16(hhea, 0);
        put16(hhea, 1), put16(hhea, 0), put16(hhea, 0);
        for (int i = 0; i < 5; ++i) put16(hhea, 0);
        // Must equal the number of width pairs in hmtx, one per glyph.
        put16(hhea, static_cast<std::uint16_t>(n));
        std::vector<std::uint8_t> hmtx;
        for (int i = 0; i < n; ++i) put16(hmtx, 600), put16(hmtx, 0);
        std::vector<std::uint8_t> maxp;
        put32(maxp, 0x00010000), put16(maxp, static_cast<std::uint16_t>(n));
        // The limits are set high instead of being computed from the glyphs.
        for (int v : {32767, 32767, 32767, 32767, 2, 0, 0, 0, 0, 0, 0, 65535, 16}) put16(maxp, static_cast<std::uint16_t>(v));
        std::vector<std::uint8_t> cmap;
        put16(cmap, 0), put16(cmap, 1), put16(cmap, 3), put16(cmap, 1), put32(cmap, 12);
        const int segs = static_cast<int>(cmap_.size()) + 1;
        std::vector<std::uint8_t> sub;
        put16(sub, 4), put16(sub, static_cast<std::uint16_t>(16 + segs * 8)), put16(sub, 0);
        put16(sub, static_cast<std::uint16_t>(segs * 2)), put16(sub, 2), put16(sub, 0), put16(sub, 0);
        // One segment per character, in the ascending order that std::map gives and the format
        // requires.
        for (auto& [c, g] : cmap_) put16(sub, static_cast<std::uint16_t>(c));
        put16(sub, 0xFFFF), put16(sub, 0);
        for (auto& [c, g] : cmap_) put16(sub, static_cast<std::uint16_t>(c));
        put16(sub, 0xFFFF);
        // The reader adds this to the code modulo 65536: 'A' (65) mapped to glyph 1 stores -64.
        // The closing segment's 1 turns 0xFFFF into glyph 0.
        for (auto& [c, g] : cmap_) put16(sub, static_cast<std::uint16_t>(g - static_cast<int>(c)));
        put16(sub, 1);
        for (int i = 0; i < segs; ++i) put16(sub, 0);
        cmap.insert(cmap.end(), sub.begin(), sub.end());

        // The directory must be sorted by tag.
        const std::vector<std::pair<const char*, const std::vector<std::uint8_t>*>> tables = {
            {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
            {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
        std::vector<std::uint8_t> out;
        put32(out, 0x00010000), put16(out, static_cast<std::uint16_t>(tables.size()));
        // 64 and 2 suit four to seven tables; an eighth would need 128 and 3.
        put16(out, 64), put16(out, 2), put16(out, static_cast<std::uint16_t>(tables.size() * 16 - 64));
        std::size_t at = 12 + tables.size() * 16;
        for (auto& [tag, data] : tables) {
            out.insert(out.end(), tag, tag + 4);
            put32(out, 0), put32(out, static_cast<std::uint32_t>(at)), put32(out, static_cast<std::uint32_t>(data->size()));
            // Rounds up to a multiple of 4, 10 to 12, in step with the padding written below.
            at += (data->size() + 3) / 4 * 4;
        }
        for (auto& [tag, data] : tables) {
            out.insert(out.end(), data->begin(), data->end());
            while (out.size() % 4) out.push_back(0);
        }
        return {out.begin(), out.end()};
    }

    CraftedFont() { simple(4); }

private:
    static void put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
        v.push_back(static_cast<std::uint8_t>(x >> 8));
        v.push_back(static_cast<std::uint8_t>(x));
    }
    static void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
        put16(v, static_cast<std::uint16_t>(x >> 16));
        put16(v, static_cast<std::uint16_t>(x));
    }
    std::vector<std::vector<std::uint8_t>> glyphs_;
    std::map<char32_t, int> cmap_;
};
