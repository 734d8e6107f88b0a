/*
 * Turns a UTF-8 string, with or without markup tags, into placed glyphs, lines and a block size.
 * Text is decoded and stripped of tags into characters with a style index each, then given faces
 * and scripts, cut into paragraphs and runs, shaped by HarfBuzz, wrapped, stacked and finally put
 * in visual order. Character indices tie the stages together: per-character arrays and glyph
 * clusters use the same positions as the styled characters, so a step must not insert or drop a
 * character after the markup is parsed. Measuring and size fitting run the full layout and read
 * its result.
 */
#include "engine/text/TextLayout.h"

#include "engine/text/LineBreaks.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/text/Font.h"

namespace engine::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The no-break spaces 0xA0 and 0x202F count as blank too. Wrapping lets a blank run past the
// line's edge, and alignment leaves trailing blanks out of the width.
bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0x202F;
}

// Works on its own copy: drops a leading slash, cuts at the equals sign and lowers A to Z, so
// "/Color" and "color=#F00" both become "color". A name outside the list makes the caller keep the
// whole tag as visible text. The names u, s, alpha and mark are listed but change no style, so
// their tags just vanish.
bool isStyleTag(std::u32string name) {
    if (!name.empty() && name[0] == U'/') name.erase(0, 1);
    if (auto eq = name.find(U'='); eq != std::u32string::npos) name.resize(eq);
    for (auto& ch : name)
        if (ch >= U'A' && ch <= U'Z') ch = ch - U'A' + U'a';
    static const std::u32string known[] = {U"b", U"i", U"u", U"s", U"color", U"size", U"alpha", U"mark"};
    return std::find(std::begin(known), std::end(known), name) != std::end(known);
}

// Yields one byte per character. A character outside ASCII becomes '?', which occurs in no tag
// name or colour name, so it cannot match by accident.
std::string ascii(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) out += (c < 0x80) ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '?';
    return out;
}

// Expects lower-case names, which ascii() supplies, and writes `out` only on success.
bool parseColor(const std::string& v, Color& out) {
    static const std::pair<const char*, Color> named[] = {
        {"white", {1, 1, 1, 1}},      {"black", {0, 0, 0, 1}},     {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}},      {"blue", {0, 0, 1, 1}},      {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.5f, 0, 1}},  {"purple", {0.63f, 0.13f, 0.94f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const auto& [name, c] : named)
        if (v == name) return out = c, true;
    if (v.size() < 2 || v[0] != '#') return false;
    std::string hex = v.substr(1);
    for (char ch : hex)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    // The short form doubles each digit: "#F80" becomes "FF8800", that is 1, 0.533, 0 with alpha
    // 1.
    if (hex.size() == 3 || hex.size() == 4) {
        std::string longer;
        for (char ch : hex) longer += std::string(2, ch);
        hex = longer;
    }
    if (hex.size() != 6 && hex.size() != 8) return false;
    // std::stoi cannot throw here: the digits were checked above and the length is 6 or 8, so each
    // pair exists.
    auto byte = [&](std::size_t at) { return static_cast<float>(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.f; };
    out = Color{byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.f};
    return true;
}

// Whether any character could make a paragraph right to left; without one FriBidi has nothing to do.
bool mayBeRightToLeft(const char32_t* c, std::size_t n) {
    // A false result leaves the paragraph's levels at 0, which is plain left to right, and saves
    // the whole FriBidi pass.
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t x = c[i];
        if (x < 0x590) continue;
        if (x <= 0x8FF || (x >= 0xFB1D && x <= 0xFDFF) || (x >= 0xFE70 && x <= 0xFEFF) ||
            (x >= 0x10800 && x <= 0x10FFF) || (x >= 0x1E800 && x <= 0x1EFFF) || x == 0x200F || x == 0x202B ||
            x == 0x202E || x == 0x2067 || x == 0x061C)
            return true;
    }
    return false;
}

// One shaped glyph, already scaled from font units to the run's size. `cluster` is an index into
// the whole text's characters, not into the paragraph or run.
struct Glyph {
    int glyph = 0;
    std::uint32_t cluster = 0;
    float advance = 0, dx = 0, dy = 0;
};

// A stretch of characters, `end` exclusive, that HarfBuzz shapes in one call. An odd level means
// right to left.
struct Run {
    std::uint32_t begin = 0, end = 0;
    int level = 0;
    const FontFace* face = nullptr;
    std::uint16_t style = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    float size = 0;
    std::vector<Glyph> glyphs;  // HarfBuzz's output order: visual within the run
};

struct Buffer {
    hb_buffer_t* b = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(b); }
};

}  // namespace

// Decides both which characters may be reported as missing and which glyphs count as visible, so
// the two agree on what needs no ink.
bool drawsNothing(char32_t c) {
    return c < 0x20 || c == 0x7F || isBlank(c) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF;
}

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) len = 1, cp = c;
        else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        // The length test comes first, so the loop below never reads past the end of a sequence
        // that the string cuts short.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length; a lower value is an
        // overlong form. C0 80 decodes to 0, below 0x80, and is refused.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        // Only one byte is skipped after a failure, so a good character right behind a bad byte is
        // still read. C0 80 therefore gives two replacement characters, one for each byte.
        if (!ok) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Decodes the string and compares the number of replacement characters with the number spelled out
// in the source; a surplus can only come from bad bytes.
bool isValidUtf8(const std::string& s) {
    const std::u32string d = decodeUtf8(s);
    // A replacement character typed as such (EF BF BD) is valid; one made from bad bytes is not.
    std::size_t typed = 0;
    for (std::size_t at = s.find("\xEF\xBF\xBD"); at != std::string::npos; at = s.find("\xEF\xBF\xBD", at + 3)) ++typed;
    return static_cast<std::size_t>(std::count(d.begin(), d.end(), kReplacement)) == typed;
}

// Expects a code point no higher than 0x10FFFF. 0x20AC takes the three-byte branch and becomes E2
// 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string encodeUtf8(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

// Returns characters without their tags, plus a parallel array of indices into `styles`. Entry 0
// is the base style, so `styles` is never empty, and plain text uses nothing else.
StyledText parseMarkup(const std::string& text, bool richText, float baseSize) {
    StyledText st;
    const std::u32string in = decodeUtf8(text);
    Style base;
    base.size = baseSize;
    st.styles.push_back(base);
    if (!richText) {
        st.chars = in;
        st.styleOf.assign(in.size(), 0);
        return st;
    }
    // Each tag kind nests on its own stack; a closing tag pops its kind only.
    int bold = 0, italic = 0;
    std::vector<Color> colors;
    std::vector<float> sizes;
    std::uint16_t current = 0;
    // Builds the style from the open tags and reuses an equal entry if there is one. Equal styles
    // thus share an index, which lets the layout compare indices when it looks for the end of a
    // run. Indices are 16 bits wide, hence the cap; past it the last entry is used.
    auto restyle = [&] {
        Style s = base;
        s.bold = bold > 0;
        s.italic = italic > 0;
        if (!colors.empty()) s.colored = true, s.color = colors.back();
        if (!sizes.empty()) s.size = sizes.back();
        for (std::size_t k = 0; k < st.styles.size(); ++k) {
            const Style& o = st.styles[k];
            if (o.bold == s.bold && o.italic == s.italic && o.colored == s.colored && o.color == s.color &&
                o.size == s.size) {
                current = static_cast<std::uint16_t>(k);
                return;
            }
        }
        if (st.styles.size() < 0xFFFF) st.styles.push_back(s);
        current = static_cast<std::uint16_t>(st.styles.size() - 1);
    };
    st.chars.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == U'<') {
            const std::size_t close = in.find(U'>', i + 1);
            const std::size_t reopen = in.find(U'<', i + 1);
            // A '<' with another '<' before the next '>' is ordinary text: in "a < b <b>c" the
            // first stays visible and the second opens a tag.
            if (close != std::u32string::npos && (reopen == std::u32string::npos || reopen > close)) {
                const std::u32string inner = in.substr(i + 1, close - i - 1);
                if (isStyleTag(inner)) {
                    const std::string tag = ascii(inner);
                    const bool closing = !tag.empty() && tag[0] == '/';
                    // The length passed to substr is counted from after the slash, so the slash is
                    // taken off the position of the equals sign: "/size=3" has it at 5, and 5 - 1
                    // = 4 gives "size".
                    const std::string name = tag.substr(closing ? 1 : 0, tag.find('=') == std::string::npos
                                                                             ? std::string::npos
                                                                             : tag.find('=') - (closing ? 1 : 0));
                    const std::string value = tag.find('=') == std::string::npos ? "" : tag.substr(tag.find('=') + 1);
                    // Bold and italic are depth counters, so in "<b><b>x</b>y</b>" the y is still
                    // bold. The floor at 0 keeps a stray closing tag from cancelling a later
                    // opening one.
                    if (name == "b") bold = std::max(0, bold + (closing ? -1 : 1));
                    else if (name == "i") italic = std::max(0, italic + (closing ? -1 : 1));
                    else if (name == "color") {
                        Color c;
                        if (closing) {
                            if (!colors.empty()) colors.pop_back();
                        } else if (parseColor(value, c)) colors.push_back(c);
                    } else if (name == "size") {
                        if (closing) {
                            if (!sizes.empty()) sizes.pop_back();
                        } else if (!value.empty()) {
                            char* end = nullptr;
                            const float v = std::strtof(value.c_str(), &end);
                            // A percentage refers to the base size, not to the enclosing tag: with
                            // base 36, "50%" is 18 even inside "<size=72>". Text that is no number
                            // parses as 0 and fails the range test below, as do infinities and
                            // NaN.
                            const float sz = (end && *end == '%') ? baseSize * v / 100.f : v;
                            if (std::isfinite(sz) && sz > 0 && sz < 10000) sizes.push_back(sz);
                        }
                    }
                    restyle();
                    // The loop's own increment then steps past the '>'.
                    i = close;
                    continue;
                }
            }
        }
        st.chars.push_back(in[i]);
        st.styleOf.push_back(current);
    }
    return st;
}

// Shapes first and wraps afterwards: runs are shaped once per paragraph, and lines then take
// slices of them, so a wrap never triggers a second shaping.
Layout layOut(const std::string& whole, const FontSet& faces, const LayoutParams& params) {
    // One HarfBuzz buffer per thread, cleared before each run, which spares an allocation per run
    // and needs no lock.
    thread_local Buffer buffer;
    std::string shortened;
    if (whole.size() > kMaxTextBytes) {
        // The cut moves back over continuation bytes (10xxxxxx), so the kept part ends before a
        // lead byte and no character is split. Reading whole[end] is in range because the text is
        // longer than the limit.
        std::size_t end = kMaxTextBytes;
        while (end > 0 && (static_cast<unsigned char>(whole[end]) & 0xC0) == 0x80) --end;  // a whole character
        shortened = whole.substr(0, end);
        // Shared by all threads, so the message appears once per process rather than on each
        // layout of a long text.
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            Log::error("a text of " + std::to_string(whole.size()) + " bytes shows only its first " +
                       std::to_string(end) + " (the limit of one text is " + std::to_string(kMaxTextBytes) + " bytes)");
    }
    const std::string& source = shortened.empty() ? whole : shortened;
    Layout out;
    out.styled = parseMarkup(source, params.richText, params.fontSize);
    const std::u32string& chars = out.styled.chars;
    const auto& styleOf = out.styled.styleOf;
    const auto& styles = out.styled.styles;
    const std::size_t n = chars.size();
    out.charAdvance.assign(n, 0);
    out.glyphs.reserve(n);
    hb_unicode_funcs_t* ucd = hb_unicode_funcs_get_default();

    // What HarfBuzz is handed: a character no face has becomes U+FFFD, a tab a space.
    std::u32string shaped(chars);
    std::vector<const FontFace*> faceOf(n, nullptr);
    std::vector<hb_script_t> scriptOf(n, HB_SCRIPT_COMMON);
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = chars[i];
        const Style& st = styles[styleOf[i]];
        const FontFace& styled = faces.styled(st.bold, st.italic);
        // ASCII skips the Unicode table lookup: OR with 0x20 folds upper to lower case, and only
        // letters count as Latin. Digits and punctuation are common.
        const hb_script_t script = c < 0x80 ? (((c | 0x20) >= U'a' && (c | 0x20) <= U'z') ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON)
                                            : hb_unicode_script(ucd, c);
        scriptOf[i] = script;
        if (c == U'\t') shaped[i] = U' ';
        // Control characters take the face before them without a glyph test, so a tab does not
        // split a run and neither tab nor newline is reported missing.
        if (c < 0x20 || c == 0x7F) {
            faceOf[i] = i > 0 ? faceOf[i - 1] : &styled;
            continue;
        }
        // Spaces, digits, punctuation and combining marks stay with the face before them when it has them.
        const bool neutral = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED;
        // The style must match as well, because a bold or italic change can call for another face
        // than the neighbour's.
        if (neutral && i > 0 && faceOf[i - 1] && faceOf[i - 1]->hasGlyph(shaped[i]) &&
            styleOf[i] == styleOf[i - 1]) {
            faceOf[i] = faceOf[i - 1];
            continue;
        }
        // Order of choice: the styled face, then the fallbacks in their listed order. If none has
        // the glyph, the styled face draws U+FFFD and the character is recorded once as missing;
        // characters that draw nothing are neither replaced nor recorded.
        const FontFace* chosen = styled.hasGlyph(shaped[i]) ? &styled : nullptr;
        for (std::size_t k = 0; !chosen && k < faces.fallbacks.size(); ++k)
            if (faces.fallbacks[k]->hasGlyph(shaped[i])) chosen = faces.fallbacks[k].get();
        if (!chosen) {
            chosen = &styled;
            if (!drawsNothing(c)) {
                if (std::find(out.missing.begin(), out.missing.end(), c) == out.missing.end()) out.missing.push_back(c);
                shaped[i] = kReplacement;
            }
        }
        faceOf[i] = chosen;
    }
    // Neutral characters take the script of the text around them, so a run is not cut at each space.
    {
        // The forward pass hands each neutral the script before it, which leaves leading neutrals
        // common; the backward pass gives those the script that follows. In "(abc" the bracket
        // becomes Latin. Text with no definite script stays common throughout.
        hb_script_t last = HB_SCRIPT_COMMON;
        for (std::size_t i = 0; i < n; ++i) {
            if (scriptOf[i] == HB_SCRIPT_COMMON || scriptOf[i] == HB_SCRIPT_INHERITED || scriptOf[i] == HB_SCRIPT_UNKNOWN)
                scriptOf[i] = last;
            else last = scriptOf[i];
        }
        hb_script_t next = HB_SCRIPT_COMMON;
        for (std::size_t i = n; i-- > 0;) {
            if (scriptOf[i] == HB_SCRIPT_COMMON) scriptOf[i] = next;
            else next = scriptOf[i];
        }
    }

    const float sizeScaleBase = params.fontSize;
    std::vector<Run> runs;
    struct Paragraph {
        std::uint32_t begin, end;
        bool rtl;
    };
    std::vector<Paragraph> paragraphs;
    std::vector<FriBidiLevel> levels(n, 0);
    std::vector<std::uint32_t> runOfChar(n, 0);
    std::vector<BreakAfter> breaks(n, BreakAfter::None);
    std::size_t pb = 0;
    // The test is `<=` so that empty text still yields one empty paragraph and "a\n" yields two:
    // (0,1) and (2,2). Later code thus has at least one line to measure.
    while (pb <= n) {
        std::size_t pe = pb;
        while (pe < n && chars[pe] != U'\n') ++pe;
        const std::size_t len = pe - pb;
        bool rtl = false;
        if (len > 0) {
            if (mayBeRightToLeft(shaped.data() + pb, len)) {
                std::vector<FriBidiCharType> types(len);
                std::vector<FriBidiBracketType> brackets(len);
                const auto* text = reinterpret_cast<const FriBidiChar*>(shaped.data() + pb);
                fribidi_get_bidi_types(text, static_cast<FriBidiStrIndex>(len), types.data());
                fribidi_get_bracket_types(text, static_cast<FriBidiStrIndex>(len), types.data(), brackets.data());
                // Neutral lets FriBidi take the direction from the first strongly directional
                // character and write it back to `base`. If the call fails, the levels go back to
                // 0.
                FriBidiParType base = FRIBIDI_PAR_ON;
                if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(),
                                                        static_cast<FriBidiStrIndex>(len), &base, levels.data() + pb) == 0)
                    std::fill(levels.begin() + static_cast<std::ptrdiff_t>(pb),
                              levels.begin() + static_cast<std::ptrdiff_t>(pe), 0);
                rtl = FRIBIDI_IS_RTL(base);
            }

            // Runs: one level, one face, one style, one script.
            std::size_t rb = pb;
            while (rb < pe) {
                std::size_t re = rb + 1;
                // A HarfBuzz call takes one direction, font and script, and the size is applied
                // per run, so a change in any of them ends the run.
                while (re < pe && levels[re] == levels[rb] && faceOf[re] == faceOf[rb] && styleOf[re] == styleOf[rb] &&
                       scriptOf[re] == scriptOf[rb])
                    ++re;
                Run run;
                run.begin = static_cast<std::uint32_t>(rb);
                run.end = static_cast<std::uint32_t>(re);
                run.level = levels[rb];
                run.face = faceOf[rb];
                run.style = styleOf[rb];
                run.script = scriptOf[rb];
                run.size = styles[run.style].size;
                hb_buffer_t* b = buffer.b;
                hb_buffer_clear_contents(b);
                // Keeps clusters as fine as single characters, so advances can be summed per
                // character, and keeps them monotone, which the binary searches during placement
                // depend on.
                hb_buffer_set_cluster_level(b, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
                // The whole paragraph goes in as context, so Arabic joins across a change of style.
                hb_buffer_add_codepoints(b, reinterpret_cast<const std::uint32_t*>(shaped.data() + pb),
                                         static_cast<int>(len), static_cast<unsigned>(rb - pb),
                                         static_cast<int>(re - rb));
                hb_buffer_set_direction(b, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
                // Common is left only when the whole text has no character of a definite script,
                // such as "12:30"; it is shaped as Latin.
                hb_buffer_set_script(b, run.script == HB_SCRIPT_COMMON ? HB_SCRIPT_LATIN : run.script);
                // A fixed language: shaping never depends on the machine's locale, and the plan is cached.
                static const hb_language_t language = hb_language_from_string("und", -1);
                hb_buffer_set_language(b, language);
                hb_shape(run.face->shaper(), b, nullptr, 0);
                unsigned count = 0;
                const hb_glyph_info_t* gi = hb_buffer_get_glyph_infos(b, &count);
                const hb_glyph_position_t* gp = hb_buffer_get_glyph_positions(b, nullptr);
                // Font units to UI units: at 1000 units per em and size 36, an advance of 500
                // becomes 18.
                const float scale = run.size / static_cast<float>(run.face->unitsPerEm());
                run.glyphs.resize(count);
                for (unsigned g = 0; g < count; ++g) {
                    Glyph& gl = run.glyphs[g];
                    gl.glyph = static_cast<int>(gi[g].codepoint);
                    // HarfBuzz counts clusters from the start of the array it was given, which is
                    // the paragraph, so `pb` turns them into whole-text indices.
                    gl.cluster = static_cast<std::uint32_t>(pb + gi[g].cluster);
                    gl.advance = static_cast<float>(gp[g].x_advance) * scale;
                    gl.dx = static_cast<float>(gp[g].x_offset) * scale;
                    gl.dy = static_cast<float>(gp[g].y_offset) * scale;
                    // Glyphs sharing a cluster add up on its first character. With an "fi"
                    // ligature the f carries the full width and the i has 0, which wrapping relies
                    // on.
                    if (gl.cluster < n) out.charAdvance[gl.cluster] += gl.advance;
                }
                for (std::size_t k = rb; k < re; ++k) runOfChar[k] = static_cast<std::uint32_t>(runs.size());
                runs.push_back(std::move(run));
                rb = re;
            }
            // Break opportunities matter only to a paragraph wider than its line.
            if (params.wrapWidth > 0) {
                float width = 0;
                for (std::size_t k = pb; k < pe; ++k) width += out.charAdvance[k];
                // A paragraph that fits is never cut, so its entries can stay `None`. The original
                // characters are searched, not the shaped copy, so a replaced glyph does not
                // change where lines break.
                if (width > params.wrapWidth)
                    findLineBreaks(chars.data() + pb, len, breaks.data() + pb);
            }
        }
        paragraphs.push_back({static_cast<std::uint32_t>(pb), static_cast<std::uint32_t>(pe), rtl});
        if (pe >= n) break;
        pb = pe + 1;
    }

    // Lines: greedy, at the break opportunities Unicode allows (inside a word only when it alone
    // is wider than the line).
    struct LineSpan {
        std::uint32_t begin, end;
        bool rtl;
        std::size_t paragraph;
    };
    std::vector<LineSpan> spans;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const Paragraph& para = paragraphs[p];
        std::uint32_t start = para.begin;
        float pen = 0;
        std::int64_t lastBreak = -1;
        for (std::uint32_t i = para.begin; i < para.end; ++i) {
            const float w = out.charAdvance[i];
            // Zero-width characters (ligature tails, many combining marks) and blanks never start
            // a cut; blanks hang past the edge instead. `i > start` keeps at least one character
            // on a line, however narrow. The small tolerance absorbs float rounding.
            if (params.wrapWidth > 0 && w > 0 && !isBlank(chars[i]) && pen + w > params.wrapWidth + 1e-3f && i > start) {
                // With wrap width 50 and 10 per character, "abc defg" overflows at the e (50 +
                // 10). The last break is after the space at 3, so the cut is 4, and the pen
                // restarts at 10 for the d already passed. Without a break on this line the cut
                // falls right before i.
                const std::uint32_t cut = lastBreak >= start ? static_cast<std::uint32_t>(lastBreak + 1) : i;
                spans.push_back({start, cut, para.rtl, p});
                start = cut;
                pen = 0;
                for (std::uint32_t k = cut; k < i; ++k) pen += out.charAdvance[k];
                lastBreak = -1;
            }
            pen += w;
            // Recorded after the overflow test, so a break after a character only serves the
            // characters behind it.
            if (breaks[i] == BreakAfter::Allow && i + 1 < para.end) lastBreak = i;
        }
        spans.push_back({start, para.end, para.rtl, p});
    }

    // Vertical metrics come from the regular face at the largest size on each line, so lines keep
    // one height whatever face a fallback run takes.
    const FontFace& metrics = *faces.regular;
    const float upem = static_cast<float>(metrics.unitsPerEm());
    // A line without characters keeps the base font size, so blank lines have height.
    std::vector<float> lineSize(spans.size(), params.fontSize);
    for (std::size_t li = 0; li < spans.size(); ++li) {
        float s = 0;
        for (std::uint32_t i = spans[li].begin; i < spans[li].end; ++i) s = std::max(s, styles[styleOf[i]].size);
        if (s > 0) lineSize[li] = s;
    }
    auto ascentAt = [&](float s) { return static_cast<float>(metrics.ascent()) * s / upem; };
    auto descentAt = [&](float s) { return static_cast<float>(metrics.descent()) * s / upem; };
    auto gapAt = [&](float s) { return static_cast<float>(metrics.lineGap()) * s / upem; };
    // Extra spacing is a percentage of the base font size, whatever size tags a line holds: 10 at
    // size 36 adds 3.6.
    const float spacing = params.lineSpacing * 0.01f * sizeScaleBase;
    std::vector<float> baselines(spans.size(), 0);
    float y = 0;
    for (std::size_t li = 0; li < spans.size(); ++li) {
        // y grows upwards and baselines start from a block top at 0; descent counts as negative.
        // With ascent 800, descent -200, no gap, 1000 units per em, size 36 and no extra spacing,
        // the baselines are -28.8 and -64.8, and the block is 72 high.
        if (li == 0) y = -ascentAt(lineSize[0]);
        else y += descentAt(lineSize[li - 1]) - gapAt(lineSize[li - 1]) - ascentAt(lineSize[li]) - spacing;
        baselines[li] = y;
    }
    const float blockHeight = spans.empty() ? 0 : -(baselines.back() + descentAt(lineSize.back()));
    out.height = blockHeight;
    const Vec2 amin = params.areaMin, amax = params.areaMax;
    // Row 0 aligns to the top, 1 to the middle, 2 to the bottom. In an area from 0 to 100, a block
    // 40 high has its top at 100, 70 or 40.
    float top = amax.y;
    if (params.row == 1) top = (amin.y + amax.y) * 0.5f + blockHeight * 0.5f;
    else if (params.row == 2) top = amin.y + blockHeight;

    for (std::size_t li = 0; li < spans.size(); ++li) {
        const LineSpan& sp = spans[li];
        LaidOutLine line;
        line.begin = sp.begin;
        line.end = sp.end;
        line.rightToLeft = sp.rtl;
        line.baseline = top + baselines[li];
        float total = 0, trailing = 0;
        for (std::uint32_t i = sp.begin; i < sp.end; ++i) total += out.charAdvance[i];
        // Trailing blanks are left out of the line's width, so a space at a wrap does not shift
        // centred or right-aligned text.
        for (std::uint32_t i = sp.end; i > sp.begin && isBlank(chars[i - 1]); --i) trailing += out.charAdvance[i - 1];
        line.width = total - trailing;
        out.width = std::max(out.width, line.width);
        int column = params.column;
        // Columns 0 and 2 swap for a right-to-left line, so column 0 means the side where reading
        // starts; the centre stays.
        if (sp.rtl && column != 1) column = 2 - column;
        float x = amin.x;
        if (column == 1) x = (amin.x + amax.x) * 0.5f - line.width * 0.5f;
        else if (column == 2) x = amax.x - line.width;
        // A right-to-left line's trailing blanks sit at its visual left, outside the aligned block.
        if (sp.rtl) x -= trailing;

        // Segments of runs on this line, reordered by level (Unicode's rule L2).
        struct Segment {
            // The part of one run that falls on this line. A run cut by wrapping gives a segment
            // to each of its lines.
            std::uint32_t run, begin, end;
            int level;
        };
        std::vector<Segment> segs;
        for (std::uint32_t i = sp.begin; i < sp.end;) {
            const std::uint32_t r = runOfChar[i];
            const std::uint32_t e = std::min(sp.end, runs[r].end);
            segs.push_back({r, i, e, runs[r].level});
            i = e;
        }
        // With no odd level, minOdd stays at 1000 and the reversal loop never runs.
        int maxLevel = 0, minOdd = 1000;
        for (const auto& s : segs) {
            maxLevel = std::max(maxLevel, s.level);
            if (s.level & 1) minOdd = std::min(minOdd, s.level);
        }
        // From the highest level down to the lowest odd one, each stretch at or above that level
        // is reversed. Segments A B C D E at levels 0 1 2 1 0 end up as A D C B E. Only segments
        // move, since HarfBuzz already put the glyphs within a run in visual order.
        for (int lv = maxLevel; lv >= minOdd && lv > 0; --lv)
            for (std::size_t a = 0; a < segs.size();) {
                if (segs[a].level < lv) {
                    ++a;
                    continue;
                }
                std::size_t b = a;
                while (b < segs.size() && segs[b].level >= lv) ++b;
                std::reverse(segs.begin() + static_cast<std::ptrdiff_t>(a), segs.begin() + static_cast<std::ptrdiff_t>(b));
                a = b;
            }
        for (const Segment& s : segs) {
            const Run& run = runs[s.run];
            const float scale = run.size / static_cast<float>(run.face->unitsPerEm());
            // Clusters run monotonically through a run's glyphs (up for left to right, down for right
            // to left), so the glyphs of a segment are one stretch of them.
            const bool rtlRun = (run.level & 1) != 0;
            // For a right-to-left run with clusters 7 6 5 4 and a segment from 5 to 7 (exclusive),
            // `first` skips the 7 and `last` stops at the 4, leaving 6 and 5.
            const auto first = std::partition_point(run.glyphs.begin(), run.glyphs.end(), [&](const Glyph& g) {
                return rtlRun ? g.cluster >= s.end : g.cluster < s.begin;
            });
            const auto last = std::partition_point(first, run.glyphs.end(), [&](const Glyph& g) {
                return rtlRun ? g.cluster >= s.begin : g.cluster < s.end;
            });
            for (auto it = first; it != last; ++it) {
                const Glyph& g = *it;
                PlacedGlyph pg;
                pg.face = run.face;
                pg.glyph = g.glyph;
                pg.character = g.cluster;
                pg.line = static_cast<int>(li);
                pg.x = x + g.dx;
                pg.y = line.baseline + g.dy;
                pg.advance = g.advance;
                pg.size = run.size;
                pg.style = run.style;
                // Looked up in the original characters, so a glyph standing in for a missing
                // character still points to what the text says.
                const char32_t c = chars[g.cluster];
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                const bool shows = !drawsNothing(c);
                pg.visible = shows && run.face->box(g.glyph, x0, y0, x1, y1);
                // A cut or damaged face gives its glyphs no outline: said once, not drawn blank unseen.
                if (shows && !pg.visible) run.face->reportUndrawable(g.glyph, "it has no outline");
                pg.boxMin = Vec2(pg.x + static_cast<float>(x0) * scale, pg.y + static_cast<float>(y0) * scale);
                pg.boxMax = Vec2(pg.x + static_cast<float>(x1) * scale, pg.y + static_cast<float>(y1) * scale);
                if (pg.visible) {
                    // Neighbouring visible glyphs are grouped by line, face and direction; a
                    // change of size or colour alone does not open a new group.
                    if (out.runs.empty() || out.runs.back().line != pg.line || out.runs.back().face != pg.face ||
                        out.runs.back().rightToLeft != ((run.level & 1) != 0))
                        out.runs.push_back({pg.line, pg.face, (run.level & 1) != 0, {}});
                    out.runs.back().glyphs.push_back(pg.glyph);
                }
                // Invisible glyphs are stored too and also move the pen, so a space keeps its
                // position and width.
                out.glyphs.push_back(pg);
                x += g.advance;
            }
        }
        out.lines.push_back(line);
    }
    return out;
}

// A wrapWidth of 0 turns wrapping off. The layout area can stay at its defaults because it only
// moves the lines and affects neither width nor height.
Measure measure(const std::string& text, const FontSet& faces, float fontSize, float wrapWidth, bool richText) {
    LayoutParams p;
    p.fontSize = fontSize;
    p.wrapWidth = wrapWidth;
    p.richText = richText;
    Layout l = layOut(text, faces, p);
    return {l.width, l.height, static_cast<int>(l.lines.size()), std::move(l.missing)};
}

// Each trial is a full layout. The trial size is the base size, so percentage size tags shrink
// with it while absolute ones do not.
float fitSize(const std::string& text, const FontSet& faces, float minSize, float maxSize, Vec2 box, bool wrap,
              bool richText, float lineSpacing) {
    // Written as a negation so that a NaN limit also returns here rather than entering the search.
    if (!(maxSize > minSize)) return minSize;
    auto fits = [&](float s) {
        LayoutParams p;
        p.fontSize = s;
        p.richText = richText;
        p.lineSpacing = lineSpacing;
        p.wrapWidth = wrap ? box.x : 0;
        const Layout l = layOut(text, faces, p);
        // The width is tested even with wrapping on, because a single character wider than the box
        // still overflows it.
        return l.width <= box.x + 1e-3f && l.height <= box.y + 1e-3f;
    };
    if (fits(maxSize)) return maxSize;
    // From here `lo` is a size that fits and `hi` one that does not. A range of 64 takes 13
    // halvings to get below 0.01.
    float lo = minSize, hi = maxSize;
    if (!fits(lo)) return minSize;
    // Widths grow with the size (save for a wrap that moves a word), so halving the interval finds the edge.
    while (hi - lo > 0.01f) {
        const float mid = (lo + hi) * 0.5f;
        if (fits(mid)) lo = mid;
        else hi = mid;
    }
    // Rounds down to hundredths, since rounding up could pass the largest size found to fit.
    return std::floor(lo * 100.f) / 100.f;
}

}  // namespace engine::text
