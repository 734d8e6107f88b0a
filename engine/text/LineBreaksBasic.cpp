#include <algorithm>
#include <iterator>

#include "engine/text/LineBreaks.h"

// The browser build's line breaker: the part of Unicode's line-breaking rules that the game's
// languages meet. Breaks come after a run of spaces and after hyphens and dashes, and between
// ideographs and kana, never before closing punctuation, small kana and combining marks, never after
// opening punctuation, never around non-breaking spaces. Small kana and the prolonged sound mark
// break as the kana around them do, as in the rules' normal (not strict) Japanese mode. What it leaves out (numbers with their
// prefixes and suffixes, the rules for Thai, Khmer and emoji sequences) falls back to "no break",
// which keeps words whole.

namespace engine::text {

namespace {

enum class Kind { Letter, Space, Hard, After, Ideograph, Closing, Opening, Glue, Mark };

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool listed(char32_t c, std::initializer_list<char32_t> set) { return std::find(set.begin(), set.end(), c) != set.end(); }

Kind kindOf(char32_t c) {
    if (c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029) return Kind::Hard;
    if (c == U' ' || c == U'\t') return Kind::Space;
    if (c == 0xA0 || c == 0x202F || c == 0x2060 || c == 0xFEFF || c == 0x2007 || c == 0x2011) return Kind::Glue;
    if (in(c, 0x0300, 0x036F) || in(c, 0x0483, 0x0489) || in(c, 0x0591, 0x05BD) || in(c, 0x0610, 0x061A) ||
        in(c, 0x064B, 0x065F) || c == 0x0670 || in(c, 0x06D6, 0x06ED) || in(c, 0x1AB0, 0x1AFF) ||
        in(c, 0x1DC0, 0x1DFF) || in(c, 0x20D0, 0x20FF) || in(c, 0xFE00, 0xFE0F) || in(c, 0xFE20, 0xFE2F) ||
        in(c, 0x3099, 0x309A) || c == 0x200D)
        return Kind::Mark;
    if (listed(c, {U'-', 0x2010, 0x2012, 0x2013, 0x00AD, 0x200B, 0x3000, 0x05BE, U'|'})) return Kind::After;
    if (listed(c, {U')', U']', U'}', U'!', U'?', U',', U'.', U':', U';', U'%', 0x3001, 0x3002, 0x300D, 0x300F,
                   0xFF09, 0xFF3D, 0xFF5D, 0xFF01, 0xFF1F, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0x30FB, 0x3005,
                   0x309D, 0x309E, 0x30FD, 0x30FE, 0x3009, 0x300B, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x203C,
                   0x2047, 0x2048, 0x2049, 0x060C, 0x061B, 0x061F, 0x06D4}))
        return Kind::Closing;
    if (listed(c, {U'(', U'[', U'{', 0x00BF, 0x00A1, 0x300C, 0x300E, 0xFF08, 0xFF3B, 0xFF5B, 0x3008, 0x300A, 0x3010,
                   0x3014, 0x3016, 0x3018, 0x301A}))
        return Kind::Opening;
    if (in(c, 0x2E80, 0x2FFF) || in(c, 0x3003, 0x3004) || in(c, 0x3006, 0x3007) || in(c, 0x3012, 0x3013) ||
        in(c, 0x3020, 0x303F) || in(c, 0x3040, 0x30FF) || in(c, 0x3100, 0x31FF) || in(c, 0x3200, 0x4DBF) ||
        in(c, 0x4E00, 0x9FFF) || in(c, 0xA000, 0xA4CF) || in(c, 0xAC00, 0xD7A3) || in(c, 0xF900, 0xFAFF) ||
        in(c, 0xFE30, 0xFE4F) || in(c, 0xFF10, 0xFF19) || in(c, 0xFF21, 0xFF3A) || in(c, 0xFF41, 0xFF5A) ||
        in(c, 0xFF66, 0xFF9D) || in(c, 0x20000, 0x3FFFD))
        return Kind::Ideograph;
    return Kind::Letter;
}

}  // namespace

void findBasicLineBreaks(const char32_t* chars, std::size_t count, BreakAfter* out) {
    if (count == 0) return;
    std::fill(out, out + count, BreakAfter::None);
    // The character a break would follow: a combining mark belongs to the character it sits on.
    Kind before = kindOf(chars[0]);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const Kind here = kindOf(chars[i]);
        if (here != Kind::Mark) before = here;
        const Kind next = kindOf(chars[i + 1]);
        if (here == Kind::Hard) {
            // CR LF is one break, after the LF.
            if (!(chars[i] == U'\r' && chars[i + 1] == U'\n')) out[i] = BreakAfter::Must;
            continue;
        }
        if (next == Kind::Mark || next == Kind::Closing || next == Kind::Glue || next == Kind::Space ||
            next == Kind::Hard || before == Kind::Opening || before == Kind::Glue)
            continue;
        // Spaces before closing punctuation do not free it: "word !" keeps the "!" with the word.
        if (here == Kind::Space || here == Kind::Mark) {
            if (here == Kind::Space || before == Kind::Space) out[i] = BreakAfter::Allow;
            else if (before == Kind::Ideograph || next == Kind::Ideograph || before == Kind::After || before == Kind::Closing)
                out[i] = BreakAfter::Allow;
            continue;
        }
        if (here == Kind::After || here == Kind::Ideograph || next == Kind::Ideograph || next == Kind::Opening ||
            (here == Kind::Closing && next != Kind::Letter))
            out[i] = BreakAfter::Allow;
        // A closing mark of an ideographic text ("。", "、") frees what follows it.
        else if (here == Kind::Closing && chars[i] >= 0x3000)
            out[i] = BreakAfter::Allow;
    }
    out[count - 1] = BreakAfter::Must;
}

}  // namespace engine::text
