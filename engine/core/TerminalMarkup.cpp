/*
 * Copies text through while replacing the tags it knows with escape sequences, or with nothing
 * when colours are off. A tag counts as known only if it yields a sequence or is a size tag, so a
 * malformed colour stays visible as text.
 */
#include "engine/core/TerminalMarkup.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace engine {
namespace {

// "#rrggbb" or "#rgb" (an alpha part is ignored) as a 24-bit colour sequence; empty when malformed.
std::string hexColour(const std::string& value) {
    std::string hex = value.substr(1);
    // Each short digit is doubled and a fourth one dropped: "f80" becomes "ff8800", giving
    // 255;136;0.
    if (hex.size() == 3 || hex.size() == 4) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() != 6 && hex.size() != 8) return {};
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        const std::string part = hex.substr(static_cast<std::size_t>(2 * i), 2);
        char* end = nullptr;
        rgb[i] = static_cast<int>(std::strtol(part.c_str(), &end, 16));
        // strtol stops at the first character that is no hex digit, so a pair such as "1g" ends
        // early and the whole colour is refused.
        if (end != part.c_str() + 2) return {};
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "\033[38;2;%d;%d;%dm", rgb[0], rgb[1], rgb[2]);
    return buf;
}

std::string colourSequence(std::string value) {
    // Takes off the quotes, so that "red" in quotes and plain red find the same entry.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
    if (!value.empty() && value[0] == '#') return hexColour(value);
    static const std::map<std::string, int> named = {{"black", 30}, {"red", 31},     {"green", 32}, {"yellow", 33},
                                                     {"orange", 33}, {"blue", 34},   {"purple", 35}, {"magenta", 35},
                                                     {"cyan", 36},  {"white", 37},   {"grey", 90},  {"gray", 90}};
    const auto it = named.find(value);
    // Empty for an unknown name, which makes renderMarkup keep the tag as typed.
    return it == named.end() ? std::string() : "\033[" + std::to_string(it->second) + "m";
}

}  // namespace

std::string renderMarkup(const std::string& text, bool colours) {
    static const std::map<std::string, std::string> simple = {
        {"b", "\033[1m"}, {"/b", "\033[22m"}, {"i", "\033[3m"}, {"/i", "\033[23m"}, {"u", "\033[4m"},
        {"/u", "\033[24m"}, {"s", "\033[9m"}, {"/s", "\033[29m"}, {"/color", "\033[39m"}, {"/size", ""}};
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // A '<' with no '>' after it is copied like any other character.
        const std::size_t close = text[i] == '<' ? text.find('>', i) : std::string::npos;
        if (close == std::string::npos) {
            out += text[i++];
            continue;
        }
        const std::string tag = text.substr(i + 1, close - i - 1);
        std::string sequence;
        bool known = false;
        if (const auto it = simple.find(tag); it != simple.end()) {
            known = true;
            sequence = it->second;
        } else if (tag.rfind("color=", 0) == 0) {
            sequence = colourSequence(tag.substr(6));
            known = !sequence.empty();
        } else if (tag.rfind("size=", 0) == 0) {
            // Known but with no sequence: size tags are taken out in both modes.
            known = true;
        }
        if (!known) {
            // Only the '<' is copied and the scan resumes right behind it, so in "<<b>" the first
            // '<' stays and "<b>" is still recognised.
            out += text[i++];
            continue;
        }
        if (colours) out += sequence;
        i = close + 1;
    }
    return out;
}

}  // namespace engine
