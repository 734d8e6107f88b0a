/*
 * Lays out text through the Text component and through text::layOut, and checks characters, lines
 * and vertices against the font's own metrics. The fixture tests put a text on a canvas and then
 * read textInfo, which lays out on demand, call ForceMeshUpdate, or step the engine so that the
 * frame's layout pass does it. The FontBounds tests craft faces with CraftedFont to get glyphs
 * that ordinary fonts lack. Expected positions rest on a rectangle centred on the origin: 1000
 * wide runs from -500 to 500.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/EngineModule.h"
#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/UiRect.h"
#include "tests/support/CraftedFont.h"
#include "tests/support/TempContent.h"

using namespace engine;

class TextFixture : public ::testing::Test {
protected:
    // A comma expression, run while the members are being built: Application is reset and the
    // types registered before the engine below exists. Moving this line under engine would reverse
    // that.
    bool registered = (Application::reset(), registerEngineTypes(), true);
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");

    // Each call makes a canvas of its own, so the second text in a test does not share a parent
    // with the first.
    Text* text(const std::string& s, Vec2 size = {1000, 200}, float fontSize = 100) {
        SceneObject* c = engine.createObject("Canvas");
        c->addComponent<UiRect>();
        c->addComponent<Canvas>();
        SceneObject* o = engine.createObject("Text", c);
        auto* rt = o->addComponent<UiRect>();
        rt->setSizeDelta(size);
        auto* t = o->addComponent<Text>();
        t->fontSize = fontSize;
        t->setText(s);
        return t;
    }
};

TEST_F(TextFixture, LaysOutOneQuadPerVisibleCharacterWithTheFontsMetrics) {
    Text* t = text("Hi you");
    const TextInfo& info = t->textInfo();
    ASSERT_EQ(info.characterCount, 6);
    ASSERT_EQ(info.meshInfo.size(), 1u);
    EXPECT_EQ(info.meshInfo[0].vertices.size(), 20u) << "the blank has no quad";
    EXPECT_FALSE(info.characterInfo[2].isVisible);
    const auto face = FontFace::defaultFace();
    // Font units to layout units: with 2000 units to the em, a box 1000 units tall would come out
    // 50 tall.
    const float scale = 100.f / static_cast<float>(face->unitsPerEm());
    float previousRight = -1e9f;
    for (int i = 0; i < info.characterCount; ++i) {
        const CharacterInfo& ch = info.characterInfo[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(ch.baseLine, 100 - static_cast<float>(face->ascent()) * scale) << "top-left: first line under the top";
        if (!ch.isVisible) continue;
        const auto& v = info.meshInfo[0].vertices;
        // The blank takes no vertices, so the character's index does not lead to its quad: for the
        // last character 5 * 4 = 20 is already past the 20 vertices.
        const std::size_t k = static_cast<std::size_t>(ch.vertexIndex);
        // The corners run bottom left, top left, top right, bottom right; the checks on x and y
        // below pin down the second and fourth.
        EXPECT_EQ(v[k], ch.bottomLeft);
        EXPECT_EQ(v[k + 2], ch.topRight) << "the first and third vertices are opposite corners";
        EXPECT_FLOAT_EQ(v[k + 1].x, v[k].x);
        EXPECT_FLOAT_EQ(v[k + 3].y, v[k].y);
        // Side bearings and kerning may let neighbours overlap a little, hence the 5 units of
        // slack.
        EXPECT_GT(v[k].x, previousRight - 5) << "characters run left to right";
        previousRight = v[k + 2].x;
    }
    // 'H' starts at the rectangle's left edge plus its bearing and is as tall as the font says.
    int x0, y0, x1, y1;
    // Stops the test when there is no box, as the four integers would then be compared without a
    // value.
    ASSERT_TRUE(face->box(face->glyphIndex(U'H'), x0, y0, x1, y1));
    EXPECT_NEAR(info.characterInfo[0].bottomLeft.x, -500 + static_cast<float>(x0) * scale, 1e-3);
    EXPECT_NEAR(info.characterInfo[0].topRight.y - info.characterInfo[0].bottomLeft.y,
                static_cast<float>(y1 - y0) * scale, 1e-3);
    const Bounds b = t->bounds();
    EXPECT_GT(b.size.x, 200);
    EXPECT_FALSE(face->outline(face->glyphIndex(U'o')).empty()) << "glyph outlines come from the font";
}

TEST_F(TextFixture, WrapsAtTheRectangleWidthAndAligns) {
    Text* t = text("one two three four", {300, 400}, 60);
    EXPECT_GT(t->textInfo().lineCount, 1);
    EXPECT_EQ(t->textInfo().characterInfo[0].lineNumber, 0);
    // The text has 18 characters counting the blanks, so 17 is the last one.
    EXPECT_GT(t->textInfo().characterInfo[17].lineNumber, 0);
    for (const auto& ch : t->textInfo().characterInfo)
        if (ch.isVisible) {
            EXPECT_LE(ch.topRight.x, 150.5f) << "no character passes the right edge";
        }
    t->setWrapping(false);
    t->ForceMeshUpdate();
    EXPECT_EQ(t->textInfo().lineCount, 1);

    Text* r = text("edge", {600, 200}, 60);
    r->setAlignment(TextAlignment::Right);
    r->ForceMeshUpdate();
    // The end of the line is where the pen stands after the last character. Taking it from the
    // ink's left side leaves the bearing in, which the tolerance of 10 absorbs.
    const float right = r->textInfo().characterInfo[3].bottomLeft.x + r->textInfo().characterInfo[3].xAdvance;
    EXPECT_NEAR(right, 300, 10) << "right-aligned: the last character ends near the right edge";
    r->setAlignment(TextAlignment::Center);
    r->ForceMeshUpdate();
    EXPECT_NEAR(r->bounds().center.x, 0, 5);
    EXPECT_NEAR(r->bounds().center.y, 0, 25) << "centred lines sit around the middle";
}

TEST_F(TextFixture, PropertiesChangedFlagRegenerationAndPushedVertices) {
    Text* t = text("Curve");
    EXPECT_TRUE(t->havePropertiesChanged());
    t->ForceMeshUpdate();
    EXPECT_FALSE(t->havePropertiesChanged());
    // Edits the mesh alone; characterInfo keeps the laid-out position, so the two differ by 42
    // until the text is laid out again.
    t->mutableTextInfo().meshInfo[0].vertices[0].y += 42;
    t->UpdateVertexData();
    EXPECT_EQ(t->vertexPushes(), 1);
    engine.step(0.02);
    EXPECT_FLOAT_EQ(t->textInfo().meshInfo[0].vertices[0].y, t->textInfo().characterInfo[0].bottomLeft.y + 42)
        << "an unchanged text keeps its edited vertices through a frame";
    t->setText("Curves");
    EXPECT_TRUE(t->havePropertiesChanged());
    engine.step(0.02);
    EXPECT_FALSE(t->havePropertiesChanged()) << "the frame's layout pass regenerates and clears the flag";
    EXPECT_EQ(t->textInfo().characterCount, 6);
    EXPECT_FLOAT_EQ(t->textInfo().meshInfo[0].vertices[0].y, t->textInfo().characterInfo[0].bottomLeft.y);
    EXPECT_EQ(t->dumpState()["text"], "Curves");
}

TEST_F(TextFixture, MarkupAndCharactersTheFontLacksNeverBreakTheLayout) {
    const auto face = FontFace::defaultFace();
    const int replacement = face->replacementGlyph();
    ASSERT_NE(replacement, 0) << "DejaVu Sans has U+FFFD";
    // Known tags disappear from the shown text, while unknown or unfinished ones stay as written.
    // A character the font lacks also stays, and only its drawing changes, whereas a broken
    // sequence becomes U+FFFD in the text itself: the byte C3 wants a second byte after it, and a
    // blank follows.
    struct Case {
        std::string in;
        std::string shown;
        int replaced;  // characters drawn with the replacement glyph
    } cases[] = {
        {"<b>Bold</b> and <color=#ff0000>red</color>", "Bold and red", 0},
        {"Level <b>7", "Level 7", 0},
        {"a < b > c", "a < b > c", 0},
        {"<unknown>tag</unknown>", "<unknown>tag</unknown>", 0},
        {"broken <b", "broken <b", 0},
        {"\xF0\x9F\x9B\xB8 ufo", "\xF0\x9F\x9B\xB8 ufo", 1},        // U+1F6F8: not in the font
        {"bad \xC3 byte", "bad \xEF\xBF\xBD byte", 1},               // a cut-off sequence
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87", 2},  // CJK: not in DejaVu Sans
    };
    for (const Case& k : cases) {
        Text* t = text(k.in);
        EXPECT_EQ(t->shownText(), k.shown) << k.in;
        const auto& shown = t->shownCharacters();
        int replaced = 0;
        for (char32_t c : shown)
            if (c == 0xFFFD || !face->hasGlyph(c)) ++replaced;
        EXPECT_EQ(replaced, k.replaced) << k.in;
        const TextInfo& info = t->textInfo();
        EXPECT_EQ(info.characterCount, static_cast<int>(shown.size())) << k.in;
        for (const auto& ch : info.characterInfo)
            if (ch.character == 0xFFFD || !face->hasGlyph(ch.character)) {
                EXPECT_TRUE(ch.isVisible) << k.in;
            }
    }
}

TEST_F(TextFixture, AnyBytesLayOutWithoutFailing) {
    // Whatever a damaged file or store hands over: every byte value, cut sequences, lone tag signs.
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps, and the seed is fixed, so each run makes the same strings and the
    // round in a failure message can be repeated.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    Text* t = text("", {400, 400}, 40);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(next() % 64, '\0');
        for (auto& b : bytes) {
            // The top eight bits are taken because the low bits of such a generator repeat after
            // few steps.
            const std::uint32_t r = next() >> 24;
            // The first match wins: 77 gives '<', 22 gives '>', 26 a line break, and 200 stays as
            // it is. Tag signs thus come up far more often than in evenly spread bytes.
            b = static_cast<char>(r % 7 == 0 ? '<' : r % 11 == 0 ? '>' : r % 13 == 0 ? '\n' : r);
        }
        t->setText(bytes);
        t->ForceMeshUpdate();
        const TextInfo& info = t->textInfo();
        ASSERT_EQ(info.characterCount, static_cast<int>(t->shownCharacters().size())) << round;
        int visible = 0;
        for (const auto& ch : info.characterInfo) visible += ch.isVisible ? 1 : 0;
        ASSERT_EQ(info.meshInfo[0].vertices.size(), static_cast<std::size_t>(visible) * 4) << round;
        for (const auto& v : info.meshInfo[0].vertices) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

TEST_F(TextFixture, AFontThatIsMissingOrNotAFontIsAnErrorNamingIt) {
    content.writeRaw("Fonts/Broken.ttf", "this is not a font at all, just some words");
    // The length is passed because the bytes begin with a zero, which would otherwise end the
    // string at once.
    content.writeRaw("Fonts/Short.ttf", std::string("\0\1\0\0\0\4", 6));
    // A real font's header whose one table claims to lie far past the end of the file.
    std::string lying("\0\1\0\0\0\1\0\0\0\0\0\0" "glyf\0\0\0\0\0\0\x10\0\0\0\x10\0", 28);
    content.writeRaw("Fonts/Lying.ttf", lying);
    const std::string broken = content.file("Fonts/Broken.ttf");
    struct Case {
        std::string file, message;
    } cases[] = {{content.file("Fonts/Missing.ttf"), "font file not found"},
                 {broken, "not a font"},
                 {content.file("Fonts/Short.ttf"), "not a font"},
                 {content.file("Fonts/Lying.ttf"), "not a font"}};
    for (const Case& k : cases) {
        try {
            FontFace::open(k.file);
            ADD_FAILURE() << k.file;
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), k.file);
            EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
        }
    }
    // The asset merely points at the bad file, so the error has to pass on the font's path rather
    // than just the asset's name.
    content.write("Fonts/Title", R"({"type": "Font", "fields": {"file": "Fonts/Broken.ttf"}})");
    try {
        engine.assets().load("Fonts/Title");
        ADD_FAILURE() << "a bad font loaded";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Broken.ttf"), std::string::npos) << e.what();
    }
    content.write("Fonts/Default", R"({"type": "Font", "fields": {"file": ""}})");
    EXPECT_EQ(engine.assets().load<Font>("Fonts/Default")->face(), FontFace::defaultFace());
}

// A row or a fitter that resizes a text's rectangle changes nothing of the text itself, yet its
// characters sit relative to that rectangle: the frame's pass lays it out again, once.
TEST_F(TextFixture, ARectangleResizedAloneLaysTheTextOutAgain) {
    Text* t = text("Wide", {1000, 200}, 60);
    t->alignment = TextAlignment::Right;
    engine.step(0.02);
    // A count of layouts, so a needless second pass shows up as well as a missing one.
    const long long serial = t->layoutSerial();
    const float right = t->textInfo().characterInfo[3].topRight.x;
    t->rectTransform()->setSizeDelta({600, 200});
    EXPECT_TRUE(t->needsLayout());
    engine.step(0.02);
    EXPECT_EQ(t->layoutSerial(), serial + 1);
    // Narrowing 1000 to 600 about the centre moves the right edge from 500 to 300, hence 200 less.
    EXPECT_NEAR(t->textInfo().characterInfo[3].topRight.x, right - 200, 1.0) << "right-aligned in the narrower box";
    engine.step(0.02);
    EXPECT_EQ(t->layoutSerial(), serial + 1) << "an unchanged size lays nothing out again";
}

TEST_F(TextFixture, ContentSizeFitterFollowsTheTextUntilDisabled) {
    Text* t = text("Tap to play", {10, 10}, 50);
    auto* fitter = t->object().addComponent<ContentSizeFitter>();
    fitter->horizontalFit = FitMode::PreferredSize;
    engine.step(0.02);
    const Vec2 preferred = t->preferredSize();
    EXPECT_GT(preferred.x, 200);
    // Only the horizontal fit is set here, yet the height has to match too.
    EXPECT_EQ(t->rectTransform()->size(), preferred);
    fitter->padding = {60, 0};
    engine.step(0.02);
    // The 60 is the total added to the width, not the amount on each side.
    EXPECT_EQ(t->rectTransform()->size(), preferred + Vec2(60, 0)) << "a plate around the text grows by its padding";
    fitter->setEnabled(false);
    // With the fitter off, the size set by hand has to stay, though the text set next is longer.
    t->rectTransform()->setSizeDelta({300, 50});
    t->setText("A much longer title than before");
    engine.step(0.02);
    EXPECT_EQ(t->rectTransform()->size(), Vec2(300, 50));
}

// What one glyph may cost is bounded before FreeType draws it: a crafted glyph past a bound is
// refused at once (blank, one error line naming the face) instead of keeping the rasterizer busy
// for minutes, and the glyphs within the bounds of the same face still draw.
TEST(FontBounds, AGlyphPastABoundIsRefusedAtOnceAndSaidOnce) {
    CraftedFont f;
    const int square = f.simple(4);
    // Four levels of 64 parts of an empty glyph: 16 million loads of it when drawn as FreeType
    // draws a composite, and no point to stop at.
    int nested = f.blank();
    // Each round puts 64 copies of the last glyph into a new one: 64 parts, 4096, 262144, then
    // about 16.8 million.
    for (int level = 0; level < 4; ++level) nested = f.composite(nested, 64);
    const int within = f.composite(square, 200);
    const int points = f.simple(FontFace::kMaxGlyphPoints + 8);
    // 1100 points are well under the bound of 8192, so the contours alone trip this one.
    const int contours = f.simple(1100, 1100);
    // next() is the index this composite is about to get, so its one part refers to itself.
    const int itself = f.composite(f.next(), 1);
    // Four points in one contour pass the other bounds; what is refused is the size of its bitmap.
    const int large = f.simple(4, 1, 30000);
    const struct Case {
        const char* name;
        int glyph;
        const char* says;  // empty: draws
    } cases[] = {
        {"a plain square", square, ""},
        {"parts within the bound", within, ""},
        {"parts nested past the bound", nested, "more than 256 composite parts"},
        {"too many points", points, "more than 8192 points"},
        {"too many contours", contours, "more than 1024 contours"},
        {"a part that is itself", itself, "contain themselves"},
        {"too large at its size", large, "more than 2048 a side"},
    };
    // One face serves the whole table, so what it has already logged carries over from case to
    // case.
    const auto face = FontFace::fromBytes(f.bytes(), "crafted.ttf");
    for (const Case& c : cases) {
        LogCapture log;
        const FontFace::GlyphBitmap bm = face->rasterize(c.glyph, 100);
        const std::string problem = face->glyphProblem(c.glyph);
        if (!*c.says) {
            EXPECT_GT(bm.width, 0) << c.name;
            EXPECT_EQ(problem, "") << c.name;
            continue;
        }
        EXPECT_EQ(bm.width, 0) << c.name;
        // The size bounds the bitmap, not the outline, which is in font units.
        if (std::string(c.says).find("a side") == std::string::npos) {
            EXPECT_NE(problem.find(c.says), std::string::npos) << c.name << ": " << problem;
            EXPECT_TRUE(face->outline(c.glyph).empty()) << c.name;
        }
        // This is the first refused glyph in the table, and the face logs just its first, so
        // moving its row would move the log line to another case.
        if (c.glyph == nested) {
            ASSERT_EQ(log.lines().size(), 1u) << c.name;
            EXPECT_NE(log.lines()[0].message.find("crafted.ttf: glyph " + std::to_string(nested) + " cannot be drawn"),
                      std::string::npos)
                << log.lines()[0].message;
            EXPECT_NE(log.lines()[0].message.find(c.says), std::string::npos) << log.lines()[0].message;
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.name << ": a face's second undrawable glyph is not said again";
        }
    }
}

// A text past the bound of one text lays out its first kMaxTextBytes only, cut at a character,
// and says so once; what a text element holds stays bounded however long the string.
TEST_F(TextFixture, ATextPastTheBoundShowsItsFirstBytesAfterOneLogLine) {
    LogCapture log;
    // "é" is two bytes: the bound falls inside the last one, which goes whole.
    const std::string longer = std::string(text::kMaxTextBytes - 1, 'a') + "\xC3\xA9" + std::string(1000, 'b');
    Text* t = text(longer);
    EXPECT_EQ(t->textInfo().characterCount, static_cast<int>(text::kMaxTextBytes - 1));
    // Calling the layout directly gives the same cut, so a caller without a Text element is
    // bounded too.
    EXPECT_EQ(text::layOut(longer, FontSet::defaults(), {}).styled.chars.size(), text::kMaxTextBytes - 1);
    // The string has been laid out twice by now, and there is still a single line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].message.find("shows only its first 65535"), std::string::npos) << log.lines()[0].message;
}

// A character that should show something but whose glyph has no outline (what a damaged face
// gives) is said once when laid out, not drawn blank unseen; a blank by design says nothing.
TEST(FontBounds, AGlyphWithoutOutlineForAShownCharacterIsSaidOnce) {
    CraftedFont f;
    // Both characters get the same glyph without an outline, so the character alone decides
    // whether it is worth a log line.
    const int hollow = f.blank();
    f.map(U'y', hollow);
    f.map(U' ', hollow);
    FontSet set;
    set.regular = set.bold = set.italic = FontFace::fromBytes(f.bytes(), "hollow.ttf");
    LogCapture log;
    (void)text::layOut(" ", set, {});
    EXPECT_TRUE(log.lines().empty());
    (void)text::layOut("y y", set, {});
    // Two y in the text, one line: the report is made per face, not per character.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].message, "hollow.ttf: glyph " + std::to_string(hollow) +
                                          " cannot be drawn (it has no outline); it and any other such glyph of this "
                                          "font show blank");
}
