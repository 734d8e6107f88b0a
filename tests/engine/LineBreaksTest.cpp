#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/text/LineBreaks.h"
#include "engine/text/TextLayout.h"

// The browser build breaks lines with the engine's own rules; the desktop with libunibreak. Where
// a player can tell (where a shipped text, or a text of the kinds a designer writes, may end a
// line), the two must agree, or the same screen wraps differently on a phone.
namespace engine::text {
namespace {

std::vector<BreakAfter> breaks(const std::u32string& s, void (*find)(const char32_t*, std::size_t, BreakAfter*)) {
    std::vector<BreakAfter> out(s.size(), BreakAfter::None);
    find(s.data(), s.size(), out.data());
    // Only where a line may end matters to layout; the last character always ends one.
    for (auto& b : out)
        if (b == BreakAfter::Inside) b = BreakAfter::None;
    if (!out.empty()) out.back() = BreakAfter::Must;
    return out;
}

std::string show(const std::u32string& s, const std::vector<BreakAfter>& b) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        appendUtf8(out, s[i]);
        if (b[i] == BreakAfter::Allow) out += "÷";
        if (b[i] == BreakAfter::Must && i + 1 < s.size()) out += "!";
    }
    return out;
}

void expectSame(const std::string& utf8) {
    const std::u32string s = decodeUtf8(utf8);
    EXPECT_EQ(show(s, breaks(s, findBasicLineBreaks)), show(s, breaks(s, findLineBreaks))) << utf8;
}

TEST(LineBreaks, TheOwnRulesAgreeWithUnicodesOnTheKindsOfTextTheGameShows) {
    for (const char* s : {"Level complete!", "Vibration: turn off", "Spielabschnitt abgeschlossen!",
                          "well-known words, and (brackets) too", "¡Nivel completado!", "Out of bullets  now",
                          "Line one\nline two", "レベル完了！次へ進みましょう。", "「タップ」してプレイ",
                          "振動：オフにする", "المستوى 1 اكتمل", "Toque para jogar", "a\u00a0b c", "中文和English混排"})
        expectSame(s);
}

TEST(LineBreaks, TheOwnRulesAgreeWithUnicodesOnEveryShippedTranslation) {
    const std::filesystem::path folder = std::filesystem::path(TEST_CONTENT_DIR) / "../../content/Localization";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each entry's text on its own, as the screens show them.
        for (std::size_t at = 0; (at = body.find('>', at)) != std::string::npos;) {
            const std::size_t end = body.find('<', ++at);
            if (end == std::string::npos) break;
            const std::string value = body.substr(at, end - at);
            if (value.find_first_not_of(" \r\n\t") != std::string::npos) expectSame(value);
            at = end;
        }
    }
}

}  // namespace
}  // namespace engine::text
