// Shaping, bidirectional order, fallback faces, line breaking, markup and auto-size, checked
// against HarfBuzz called directly on the same font.
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/EngineModule.h"
#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/runtime/Engine.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// The full DejaVu Sans of the system (the shipped one is cut to the shipped texts, without Hebrew).
const std::string kFullDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Uses one face for all three styles, so a layout and the direct HarfBuzz call are compared on the
// same glyph numbers.
FontSet fullSet() {
    FontSet s;
    s.regular = s.bold = s.italic = FontFace::open(kFullDejaVu);
    return s;
}

// The reference result: glyphs and x run in parallel, in the order HarfBuzz returns them, which
// for right-to-left text is left to right on screen.
struct Shaped {
    std::vector<int> glyphs;
    std::vector<float> x;  // pen + offset of each glyph, in UI units
};

// HarfBuzz alone: one buffer, the direction and script given, positions accumulated from 0.
Shaped harfbuzz(const FontFace& face, const std::u32string& s, hb_direction_t dir, hb_script_t script, float size) {
    hb_buffer_t* b = hb_buffer_create();
    hb_buffer_add_codepoints(b, reinterpret_cast<const std::uint32_t*>(s.data()), static_cast<int>(s.size()), 0,
                             static_cast<int>(s.size()));
    // Direction and script have to be set before shaping: they decide the output order and which
    // of the font's joining and mark rules apply.
    hb_buffer_set_direction(b, dir);
    hb_buffer_set_script(b, script);
    hb_shape(face.shaper(), b, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
    Shaped out;
    // Converts font units to UI units. With 2048 units per em and size 50, an advance of 1024
    // becomes 25.
    const float scale = size / static_cast<float>(face.unitsPerEm());
    float pen = 0;
    for (unsigned i = 0; i < n; ++i) {
        // After hb_shape the codepoint field holds a glyph index, no longer a Unicode character.
        out.glyphs.push_back(static_cast<int>(info[i].codepoint));
        // The offset shifts only this glyph, as for a mark placed on a letter; only the advance
        // moves the pen for the glyphs that follow.
        out.x.push_back(pen + static_cast<float>(pos[i].x_offset) * scale);
        pen += static_cast<float>(pos[i].x_advance) * scale;
    }
    // The info and position arrays belong to the buffer, so they are copied into out before it is
    // destroyed.
    hb_buffer_destroy(b);
    return out;
}

}  // namespace

// Lays out each sample through the engine and through HarfBuzz alone, then compares glyph numbers
// and positions. The layout is told neither direction nor script, while the reference gets both,
// so a wrong guess by the layout shows up as a mismatch.
TEST(TextShaping, ArabicAndHebrewMatchHarfBuzzGlyphForGlyph) {
    const FontSet set = fullSet();
    struct Case {
        const char* utf8;
        hb_script_t script;
    } cases[] = {
        {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85",
         HB_SCRIPT_ARABIC},  // مرحبا بالعالم: joining forms
        {"\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90", HB_SCRIPT_ARABIC},  // بِسْمِ: marks on letters
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", HB_SCRIPT_HEBREW},  // שלום עולם
    };
    for (const Case& k : cases) {
        text::LayoutParams p;
        p.fontSize = 50;
        const text::Layout l = text::layOut(k.utf8, set, p);
        const Shaped want = harfbuzz(*set.regular, text::decodeUtf8(k.utf8), HB_DIRECTION_RTL, k.script, 50);
        // Fatal on purpose: the loop below indexes both lists by the same i, so their lengths must
        // agree first.
        ASSERT_EQ(l.glyphs.size(), want.glyphs.size()) << k.utf8;
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_TRUE(l.lines[0].rightToLeft) << k.utf8;
        // A right-to-left paragraph aligned "left" is mirrored: its block ends at the right edge (0).
        const float origin = -l.lines[0].width;
        for (std::size_t i = 0; i < want.glyphs.size(); ++i) {
            EXPECT_EQ(l.glyphs[i].glyph, want.glyphs[i]) << k.utf8 << " glyph " << i;
            EXPECT_NEAR(l.glyphs[i].x - origin, want.x[i], 1e-3) << k.utf8 << " glyph " << i;
        }
        EXPECT_TRUE(l.missing.empty());
    }
    // Joining is real: the first letter of مرحبا is drawn with its initial form, not the isolated one.
    const text::Layout l = text::layOut("\xD9\x85\xD8\xB1", set, {});
    // Glyphs are stored from left to right, so the first letter of a right-to-left word is the
    // last entry. glyphIndex gives the plain glyph of the character with no shaping, which must
    // differ from the one drawn.
    EXPECT_NE(l.glyphs.back().glyph, set.regular->glyphIndex(U'\u0645')) << "meem takes its initial form";
}

// Checks the visual order of mixed text by comparing x positions. Characters are named by their
// index in the decoded source, which stays the same however the runs are reordered for drawing.
TEST(TextShaping, MixedDirectionsKeepEachRunsOwnOrder) {
    const FontSet set = fullSet();
    text::LayoutParams p;
    p.fontSize = 40;
    // "Level المستوى 12 end": a left-to-right paragraph holding an Arabic run and a number after it.
    const std::string s = "Level \xD8\xA7\xD9\x84\xD9\x85\xD8\xB3\xD8\xAA\xD9\x88\xD9\x89 12 end";
    const text::Layout l = text::layOut(s, set, p);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_FALSE(l.lines[0].rightToLeft);
    // Finds the drawn position of a source character through the index its glyph carries. If no
    // glyph has it, the test is marked failed and 0 keeps the comparisons going.
    auto xOf = [&](std::uint32_t character) {
        for (const auto& g : l.glyphs)
            if (g.character == character) return g.x;
        ADD_FAILURE() << "no glyph for character " << character;
        return 0.f;
    };
    const std::u32string chars = text::decodeUtf8(s);
    // Indices count characters, not bytes: "Level " takes 0 to 5, the seven Arabic letters 6 to
    // 12, a space 13, the digits 14 and 15, a space 16, and "end" starts at 17.
    const std::uint32_t alef = 6, lastArabic = 12, one = 14, two = 15, e = 17;
    // Guards the hand-counted indices, so an edit to the string fails here and not in the order
    // checks.
    ASSERT_EQ(chars[one], U'1');
    EXPECT_LT(xOf(0), xOf(alef)) << "Latin first, at the left";
    EXPECT_GT(xOf(alef), xOf(lastArabic)) << "the Arabic run reads right to left";
    EXPECT_LT(xOf(one), xOf(two)) << "digits keep their left-to-right order";
    EXPECT_LT(xOf(two), xOf(lastArabic)) << "the number after Arabic text sits at its visual left";
    EXPECT_GT(xOf(e), xOf(alef)) << "the closing Latin run comes last, at the right";

    // An Arabic paragraph with a number: the paragraph is right to left, the number at its left end.
    const std::string ar = "\xD8\xA7\xD9\x84\xD9\x85\xD8\xB3\xD8\xAA\xD9\x88\xD9\x89 7";
    const text::Layout r = text::layOut(ar, set, p);
    EXPECT_TRUE(r.lines[0].rightToLeft);
    // Seven letters at 0 to 6 and a space at 7 put the digit at 8; glyphs.front() is the leftmost
    // glyph.
    EXPECT_EQ(r.glyphs.front().character, 8u) << "the digit is drawn first, leftmost";
}

class TextElement : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so this comma expression resets the
    // application and registers the types before the engine below exists. Moving it under engine
    // would lose that. The content folder likewise has to come before the engine that is given its
    // path, and it outlives that engine on destruction.
    bool registered = (Application::reset(), registerEngineTypes(), true);
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");

    // Builds a new canvas with one text element of the given size under it, so calls don't share a
    // parent. Tests that later assign plain fields such as color or enableAutoSizing call
    // ForceMeshUpdate before reading the layout.
    Text* text(const std::string& s, Vec2 size, float fontSize, bool wrap = true) {
        SceneObject* c = engine.createObject("Canvas");
        c->addComponent<UiRect>();
        c->addComponent<Canvas>();
        SceneObject* o = engine.createObject("Text", c);
        o->addComponent<UiRect>()->setSizeDelta(size);
        auto* t = o->addComponent<Text>();
        t->fontSize = fontSize;
        t->enableWordWrapping = wrap;
        t->setText(s);
        return t;
    }
};

TEST_F(TextElement, JapaneseBreaksIntoLinesWithoutSpacesFromTheFallbackFace) {
    // タップしてプレイ twice, no spaces, in a rectangle a few characters wide.
    const std::string jp = "\xE3\x82\xBF\xE3\x83\x83\xE3\x83\x97\xE3\x81\x97\xE3\x81\xA6\xE3\x83\x97\xE3\x83\xAC"
                           "\xE3\x82\xA4";
    // Two copies make 16 characters. If a kana is about as wide as the font size, 40, five fit
    // into 200 and about four lines result; the check asks for at least three.
    Text* t = text(jp + jp, {200, 600}, 40);
    const TextInfo& info = t->textInfo();
    EXPECT_GE(info.lineCount, 3);
    for (const CharacterInfo& ch : info.characterInfo) {
        ASSERT_TRUE(ch.isVisible);
        // The rectangle is centred on 0, so a width of 200 runs from -100 to 100; the extra half
        // unit is tolerance.
        EXPECT_LE(ch.topRight.x, 100.5f) << "no character passes the right edge";
        EXPECT_GE(ch.bottomLeft.x, -100.5f);
        ASSERT_NE(ch.face, nullptr);
        EXPECT_EQ(ch.face->name(), "DroidSansFallback.ttf") << "kana come from the CJK fallback";
    }
    EXPECT_TRUE(t->missingCharacters().empty());
    // Small kana (ッ, the second character) never starts a line: Unicode's rules keep it with its neighbour.
    for (std::size_t i = 1; i < info.characterInfo.size(); ++i)
        if (info.characterInfo[i].lineNumber != info.characterInfo[i - 1].lineNumber) {
            // Reached only where the line number changes, so character i is the first of its line.
            EXPECT_NE(info.characterInfo[i].character, U'\u30C3') << i;
        }
    const nlohmann::json dump = t->dumpState();
    EXPECT_EQ(dump["runs"][0]["face"], "DroidSansFallback.ttf");
}

// Follows one string through three outcomes: drawn by the main face, drawn by a fallback, and
// found in no face. The dump and the mesh must agree on which face and glyph were used.
TEST_F(TextElement, FallbackRunsMissingCharactersAndTheDumpShowWhatIsDrawn) {
    // "Level レベル 🛸": Latin from DejaVu, katakana from the fallback, a character no face has.
    Text* t = text("Level \xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB \xF0\x9F\x9B\xB8", {1000, 200}, 50);
    const nlohmann::json dump = t->dumpState();
    ASSERT_GE(dump["runs"].size(), 3u) << dump.dump();
    EXPECT_EQ(dump["runs"][0]["face"], "DejaVuSans.ttf");
    // Five glyphs for "Level" means the space after it is not counted in this run.
    EXPECT_EQ(dump["runs"][0]["glyphs"].size(), 5u) << "L e v e l";
    EXPECT_EQ(dump["runs"][1]["face"], "DroidSansFallback.ttf");
    EXPECT_EQ(dump["runs"][1]["glyphs"].size(), 3u);
    EXPECT_EQ(dump["missing"], nlohmann::json::array({"U+1F6F8"}));
    const TextInfo& info = t->textInfo();
    const CharacterInfo& ufo = info.characterInfo.back();
    EXPECT_TRUE(ufo.isVisible) << "a missing character shows the replacement glyph";
    // The replacement glyph is taken from the element's own face, not from a fallback.
    EXPECT_EQ(ufo.glyphIndex, t->face()->replacementGlyph());
    // Every quad names its glyph, so a renderer can rasterize it from the right face.
    ASSERT_EQ(info.meshInfo[0].glyphs.size() * 4, info.meshInfo[0].vertices.size());
    for (const CharacterInfo& ch : info.characterInfo)
        if (ch.isVisible) {
            // Four vertices belong to each quad, so the vertex index divided by 4 is the quad's
            // index: vertex 8 starts quad 2. Characters that aren't visible have no quad and are
            // skipped.
            const GlyphQuad& q = info.meshInfo[0].glyphs[static_cast<std::size_t>(ch.vertexIndex / 4)];
            EXPECT_EQ(q.face, ch.face);
            EXPECT_EQ(q.glyph, ch.glyphIndex);
            const FontFace::GlyphBitmap bm = q.face->rasterize(q.glyph, 32);
            EXPECT_GT(bm.width, 0);
            // The bitmap is tightly packed, one coverage value per pixel with no padding between
            // rows.
            EXPECT_EQ(bm.coverage.size(), static_cast<std::size_t>(bm.width * bm.height));
            EXPECT_GT(*std::max_element(bm.coverage.begin(), bm.coverage.end()), 200) << "solid ink somewhere";
        }
    // Bad bytes show the replacement character; the dump keeps the source next to what is shown.
    t->setText("bad \xC3 byte");
    const nlohmann::json bad = t->dumpState();
    // The byte C3 opens a two-byte sequence, but a space follows. Only the C3 is replaced, and the
    // space survives.
    EXPECT_EQ(bad["text"], "bad \xEF\xBF\xBD byte");
    EXPECT_FALSE(text::isValidUtf8("bad \xC3 byte"));
    // A real U+FFFD in the source is valid text, so finding that character in the shown string
    // doesn't prove that the bytes were bad.
    EXPECT_TRUE(text::isValidUtf8("ok \xEF\xBF\xBD"));
}

// Gives each of five letters its own style. With the tags removed the letters are characters 0 to
// 4, and the plain N at the end shows that every earlier tag was closed properly.
TEST_F(TextElement, MarkupPicksFacesColoursAndSizesPerRun) {
    Text* t = text("<b>B</b><i>I</i><color=#ff0000>R</color><size=50>S</size>N", {1000, 300}, 100);
    t->color = Color{1, 1, 1, 0.5f};
    // The color field was assigned directly, after the text was set, so the mesh is rebuilt before
    // its colours are read.
    t->ForceMeshUpdate();
    const TextInfo& info = t->textInfo();
    ASSERT_EQ(info.characterCount, 5);
    auto at = [&](int i) { return info.characterInfo[static_cast<std::size_t>(i)]; };
    EXPECT_EQ(at(0).face->name(), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(at(1).face->name(), "DejaVuSans-Oblique.ttf");
    EXPECT_EQ(at(4).face->name(), "DejaVuSans.ttf");
    const Color red = info.meshInfo[0].colors[static_cast<std::size_t>(at(2).vertexIndex)];
    EXPECT_EQ(red, (Color{1, 0, 0, 0.5f})) << "the tag's colour, the element's alpha";
    EXPECT_EQ(info.meshInfo[0].colors[static_cast<std::size_t>(at(4).vertexIndex)], (Color{1, 1, 1, 0.5f}));
    EXPECT_FLOAT_EQ(at(3).pointSize, 50);
    // Heights come from the drawn corners: S is set at 50 and N at 100, so the ratio is about 0.5.
    // The tolerance allows for round and flat capitals differing slightly in height.
    const float sHeight = at(3).topRight.y - at(3).bottomLeft.y;
    const float nHeight = at(4).topRight.y - at(4).bottomLeft.y;
    EXPECT_NEAR(sHeight / nHeight, 0.5f, 0.05f) << "capitals of half the size are half as tall";
}

// Checks automatic sizing from both sides: the chosen size fits, and one unit more does not.
// Wrapping is off, so a long title has to shrink and cannot escape onto a second line.
TEST_F(TextElement, AutoSizeTakesTheLargestSizeThatFits) {
    Text* title = text("Spielabschnitt abgeschlossen!", {800, 150}, 110, false);
    title->enableAutoSizing = true;
    title->fontSizeMin = 20;
    title->fontSizeMax = 110;
    title->ForceMeshUpdate();
    const float size = title->appliedFontSize();
    EXPECT_LT(size, 110);
    EXPECT_GT(size, 20);
    const Bounds b = title->bounds();
    EXPECT_LE(b.size.x, 800.5f) << "the title fits its rectangle";
    // Measures the same string with the same faces outside the element, so the result doesn't
    // depend on what auto-sizing stored. It places the chosen size within one unit of the limit.
    const text::Measure bigger = text::measure(title->text, title->faces(), size + 1);
    EXPECT_GT(bigger.width, 800) << "one unit more would not fit: the largest size was taken";
    // The dump rounds to two decimals: 73.456 is scaled to 7345.6, rounded to 7346 and written as
    // 73.46.
    EXPECT_EQ(title->dumpState()["fontSize"], std::round(static_cast<double>(size) * 100.0) / 100.0);

    Text* shortTitle = text("Level 1", {800, 150}, 110, false);
    shortTitle->enableAutoSizing = true;
    shortTitle->fontSizeMin = 20;
    shortTitle->fontSizeMax = 110;
    shortTitle->ForceMeshUpdate();
    EXPECT_FLOAT_EQ(shortTitle->appliedFontSize(), 110) << "a text that fits keeps the maximum";
}

TEST_F(TextElement, FontFilesStayInsideTheContentAndDamagedFontsAreErrors) {
    struct Case {
        std::string file, message;
    } paths[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "absolute path"},
                 {"../outside.ttf", "leaves the content folder"},
                 {"Fonts/../../outside.ttf", "leaves the content folder"}};
    int n = 0;
    for (const Case& k : paths) {
        // A new asset name per case, Bad0 to Bad2, keeps one case's load apart from the next and
        // lets the message check tell which asset was refused.
        const std::string asset = "Fonts/Bad" + std::to_string(n++);
        content.write(asset, R"({"type": "Font", "fields": {"file": ")" + k.file + R"("}})");
        try {
            engine.assets().load(asset);
            ADD_FAILURE() << k.file;
        } catch (const Error& e) {
            // The message must carry both the reason and the asset's path, so whoever edits the
            // content can find the entry. The third path starts inside the folder and only leaves
            // it once its steps are followed, so looking at its first part is not enough.
            EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(asset), std::string::npos) << e.what();
        }
    }
    // Every single-bit flip in the first kilobyte of a real font, and cuts at many lengths: each
    // opens or is an Error naming it, and what opens lays text out.
    std::ifstream in(FontSet::defaults().regular->file(), std::ios::binary);
    const std::vector<unsigned char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps the flips below in range: the highest bit tried is 8190, in byte 1023.
    ASSERT_GT(good.size(), 1024u);
    int opened = 0, refused = 0;
    // Opens the bytes, lays text out and rasterizes every glyph, all inside the try, because
    // damage may surface only when a table is used. An Error at any stage counts as refused, and
    // opened rises only after all the work succeeded. Any other exception escapes and fails the
    // test.
    auto tryBytes = [&](std::vector<unsigned char> bytes) {
        try {
            auto face = FontFace::fromBytes(std::move(bytes), "damaged.ttf");
            FontSet s;
            s.regular = s.bold = s.italic = face;
            // The sample mixes Latin, a digit and Arabic, so shaping and reordering run on the
            // damaged font as well as plain lookup.
            const text::Layout l = text::layOut("Level 7 \xD8\xA7\xD9\x84", s, {});
            for (const auto& g : l.glyphs) (void)face->rasterize(g.glyph, 24);
            ++opened;
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), "damaged.ttf");
            ++refused;
        }
    };
    // Stepping by 7 gives 1171 flips over 8192 bits. As 7 and 8 share no factor, the position
    // inside the byte keeps moving: bit 0 of byte 0, then bit 7 of byte 0, then bit 6 of byte 1.
    for (std::size_t bit = 0; bit < 1024 * 8; bit += 7) {
        // Works on a fresh copy each time, so one flip never adds to another.
        auto bytes = good;
        bytes[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        tryBytes(std::move(bytes));
    }
    // Starts with an empty file and takes at most 37 lengths. For a font of 37000 bytes the step
    // is 1001 and the last cut is at 36036, so the whole file is never passed.
    for (std::size_t len = 0; len < good.size(); len += good.size() / 37 + 1)
        tryBytes(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(len)));
    // Both outcomes must occur; otherwise a loader that refuses everything, or accepts everything,
    // would pass.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

TEST(TextShaping, TheShippedFontsHaveEveryCharacterOfEveryShippedLanguage) {
    // The subset fonts are checked in: a translation changed without building (which re-cuts them)
    // and committing them shows up here, by file and character.
    const std::filesystem::path folder = std::filesystem::path(TEST_CONTENT_DIR) / "../../content/Localization";
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") continue;
        ++documents;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The whole file goes in, not just the entries' text, so every character that is measured
        // needs a face, including those in keys.
        const text::Measure m = text::measure(body, FontSet::defaults(), 40, 0, false);
        // A non-fatal failure per character, so one run lists all the gaps in all the files.
        for (char32_t c : m.missing) ADD_FAILURE() << entry.path().filename() << ": U+" << std::hex << std::uppercase
                                                   << static_cast<unsigned>(c) << " is in no shipped face";
    }
    // Without a minimum, an empty folder would pass with nothing checked.
    EXPECT_GE(documents, 5);
}
