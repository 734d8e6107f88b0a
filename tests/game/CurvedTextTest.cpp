/*
 * Checks how CurvedText bends a laid-out text along a curve, and when it does the work again.
 * curved() builds a canvas with a text and the component, frames() lets the component's routine
 * run, and warps() tells how often the mesh was bent. Bent vertices are compared with the straight
 * layout, either a copy taken after a forced mesh update or the positions stored per character. In
 * play the routine multiplies the scale once, then sleeps between comparisons, so tests run
 * several frames before they look.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSubsystem.h"
#include "game/GameModule.h"
#include "game/ui/CurvedText.h"
#include "tests/support/TempContent.h"

using namespace game;
using engine::Vec3;

class CurvedTextFixture : public ::testing::Test {
protected:
    // Declared first so that its initializer runs before the engine is built: the comma expression
    // resets the application state, registers the types and yields true.
    bool registered = (engine::Application::reset(), game::registerGameModule(), true);
    TempContent content;
    engine::Engine engine{engine::EngineOptions{content.dir()}};
    engine::Scene& scene = engine.createScene("Test");
    // Puts back settings a test has changed, such as isPlaying in the edit mode test, so the next
    // test does not inherit them.
    ~CurvedTextFixture() override { engine::Application::reset(); }

    CurvedText* curved(const std::string& s, float fontSize = 60) {
        engine::SceneObject* c = engine.createObject("Canvas");
        c->addComponent<engine::UiRect>();
        c->addComponent<engine::Canvas>();
        engine::SceneObject* o = engine.createObject("Title", c);
        o->addComponent<engine::UiRect>()->setSizeDelta({1000, 200});
        auto* t = o->addComponent<engine::Text>();
        t->fontSize = fontSize;
        // Keeps the text on one line, so that its horizontal extent can serve as the curve's 0 to
        // 1 range.
        t->enableWordWrapping = false;
        t->setText(s);
        return o->addComponent<CurvedText>();
    }
    // A frame lasts 0.02 s and the routine waits 0.025 s, so a change made during the wait needs
    // at least two frames to be seen; three give 0.06 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(0.02);
    }
    // A character's turn in degrees, from its bottom edge, in (-180, 180].
    static float turn(const engine::TextInfo& info, int i) {
        const auto& ch = info.characterInfo[static_cast<std::size_t>(i)];
        const auto& v = info.meshInfo[0].vertices;
        // Vertices 0 and 3 of a character are its bottom left and bottom right corners. A level
        // edge (10, 0) gives 0 degrees, and (10, -1) gives about -5.7; the factor below converts
        // radians to degrees.
        const Vec3 edge = v[static_cast<std::size_t>(ch.vertexIndex + 3)] - v[static_cast<std::size_t>(ch.vertexIndex)];
        return std::atan2(edge.y, edge.x) * 57.29578f;
    }
};

TEST_F(CurvedTextFixture, CharactersRiseAlongTheCurveAndTurnToItsSlope) {
    CurvedText* ct = curved("MMMMMMMMMMMMMMMMMMMMM");  // 21 equal characters: the sixth's middle is at the quarter
    engine::Text* text = ct->textComponent();
    frames(2);
    EXPECT_FLOAT_EQ(ct->CurveScale, 10) << "the routine takes the scale ×10 once";
    ASSERT_EQ(ct->warps(), 1);
    const engine::TextInfo& info = text->textInfo();
    // Lays the text out straight again so that the next line can copy it. info is a reference to
    // the live mesh, so after warpOnce() it shows the bent vertices while the copy keeps the
    // straight ones.
    text->ForceMeshUpdate();
    engine::TextInfo straight = text->textInfo();
    ct->warpOnce(ct->CurveScale);
    const auto& v = info.meshInfo[0].vertices;
    const auto& s = straight.meshInfo[0].vertices;
    // Left edge of the first character and right edge of the last, taken from the straight copy
    // because bending moves the vertices.
    const float minX = s.front().x, maxX = s.back().x;
    for (int i : {0, 2, 5, 7, 9, 10}) {
        const auto& ch = info.characterInfo[static_cast<std::size_t>(i)];
        const std::size_t k = static_cast<std::size_t>(ch.vertexIndex);
        const float mid = (s[k].x + s[k + 2].x) * 0.5f;
        // Maps the character's middle to 0 to 1 and multiplies the curve's value by the scale of
        // 10. Character 5 of 21 equal ones sits at about 5.5 / 21 = 0.26, close to the quarter.
        const float lift = ct->VertexCurve.Evaluate((mid - minX) / (maxX - minX)) * 10;
        // The middle of the baseline moves straight up by the curve's value.
        const Vec3 baseMid = (v[k] + v[k + 3]) * 0.5f;
        const Vec3 straightMid = (s[k] + s[k + 3]) * 0.5f;
        // The baseline is subtracted on both sides and cancels out: what is tested is that the
        // bent middle lies lift above the straight one.
        EXPECT_NEAR(baseMid.y - ch.baseLine, lift + (straightMid.y - ch.baseLine), 0.5f) << i;
        // The bottom edge keeps its length because a character is turned and moved but not
        // stretched.
        EXPECT_NEAR(glm::length(v[k + 3] - v[k]), glm::length(s[k + 3] - s[k]), 1e-3) << "shape kept " << i;
    }
    // With four vertices per character, 20 to 23 belong to character 5. The baseline cancels here
    // too, leaving an average rise of 20.
    EXPECT_NEAR(info.characterInfo[5].baseLine + 20, (v[20].y + v[23].y) * 0.5f - (s[20].y + s[23].y) * 0.5f +
                                                        info.characterInfo[5].baseLine, 0.5f)
        << "the quarter is lifted by 20";
    EXPECT_NEAR(turn(info, 5), 0, 2) << "and level: the curve is flat there";
    EXPECT_GT(turn(info, 2), 5) << "rising before the quarter: a positive turn";
    // turn() stays within (-180, 180], so an angle of 350 degrees reads as -10.
    EXPECT_LT(turn(info, 7), -5) << "falling after it: an angle above 180 degrees";
    EXPECT_GT(text->vertexPushes(), 0);
}

TEST_F(CurvedTextFixture, RewarpsOnlyWhenTheTextTheScaleOrTheSecondKeyChanged) {
    CurvedText* ct = curved("Level complete!");
    frames(3);
    ASSERT_EQ(ct->warps(), 1);
    frames(5);
    EXPECT_EQ(ct->warps(), 1) << "nothing changed: one comparison per frame";
    // A copy of the keys, so edits take effect only through setKeys().
    auto keys = ct->VertexCurve.keys();
    keys[3].value = 5;
    ct->VertexCurve.setKeys(keys);
    frames(3);
    EXPECT_EQ(ct->warps(), 1) << "only the second key is compared";
    // keys still holds the changed fourth key, but the new warp is set off by this second one.
    keys[1].value = 3;
    ct->VertexCurve.setKeys(keys);
    frames(3);
    EXPECT_EQ(ct->warps(), 2);
    ct->CurveScale = 4;
    frames(3);
    EXPECT_EQ(ct->warps(), 3);
    ct->textComponent()->setText("Next");
    frames(3);
    EXPECT_EQ(ct->warps(), 4);
    EXPECT_EQ(ct->textComponent()->textInfo().characterCount, 4);
}

TEST_F(CurvedTextFixture, AChangeWhileTheRoutineSleepsIsStillWarped) {
    CurvedText* ct = curved("Level 1");
    engine::Text* text = ct->textComponent();
    frames(3);
    for (int attempt = 0; attempt < 3; ++attempt) {
        text->setText("Level " + std::to_string(10 + attempt));
        frames(1);  // warped now, and the routine waits 0.025 s
        const int before = ct->warps();
        text->setText("Level " + std::to_string(20 + attempt));
        frames(1);  // while it waits, the frame's text pass lays the new text out straight
        frames(3);
        // Exactly one more warp: the change made during the wait is noticed after it, and the
        // following frames do not repeat the work.
        EXPECT_EQ(ct->warps(), before + 1) << attempt;
        const auto& ch = text->textInfo().characterInfo[2];
        // bottomLeft keeps the laid-out position, so a vertex equal to it would mean the mesh was
        // left straight.
        EXPECT_NE(text->textInfo().meshInfo[0].vertices[static_cast<std::size_t>(ch.vertexIndex)], ch.bottomLeft)
            << "warped, not straight " << attempt;
    }
}

TEST_F(CurvedTextFixture, TextsWithNothingToBendAreLeftStraight) {
    struct Case {
        const char* text;
        float fontSize;
    } cases[] = {{"", 60}, {"     ", 60}, {"flat", 0}};  // empty; blanks only; visible but zero-width bounds
    // At font size 0 the text's left and right bounds coincide, and placing a character between
    // them would divide 0 by 0. The finite check below would catch such values in the mesh.
    for (const Case& k : cases) {
        CurvedText* ct = curved(k.text, k.fontSize);
        frames(4);
        EXPECT_EQ(ct->warps(), 0) << '"' << k.text << '"';
        const engine::TextInfo& info = ct->textComponent()->textInfo();
        for (const auto& p : info.meshInfo[0].vertices) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << k.text;
        }
        for (const auto& ch : info.characterInfo)
            if (ch.isVisible) {
                EXPECT_EQ(info.meshInfo[0].vertices[static_cast<std::size_t>(ch.vertexIndex)], ch.bottomLeft) << k.text;
            }
    }
}

TEST_F(CurvedTextFixture, ACurveWithFewerThanTwoKeysStopsTheRoutineWithAnError) {
    engine::LogCapture capture;
    CurvedText* ct = curved("Title");
    // Set before the first frame, so the routine meets a single key when it reaches its comparison
    // with the second.
    ct->VertexCurve.setKeys({{0, 1, 0, 0}});
    frames(4);
    EXPECT_EQ(ct->warps(), 1) << "the first pass warps before any key is compared";
    EXPECT_TRUE(capture.contains("at least two keys"));
}

TEST_F(CurvedTextFixture, EditModeWarpsWithoutChangingTheStoredScale) {
    // Set before the component is created, so the play routine and its ×10 stay out of this test.
    engine::Application::settings().isPlaying = false;
    CurvedText* ct = curved("Preview");
    engine::runEditModePass(ct->object());
    engine::runEditModePass(ct->object());
    EXPECT_FLOAT_EQ(ct->CurveScale, 1);
    // Each edit mode pass warps, even though nothing changed between the two.
    EXPECT_EQ(ct->warps(), 2);
}

TEST_F(CurvedTextFixture, TheCurveComesFromDataAndABadKeyNamesItsPlace) {
    // Covers three ways to write a key: a pair of time and value, an object, and an array of four
    // numbers. The times are given as 1, 0 and 0.5, so after sorting the key with value 3 moves to
    // index 1.
    content.write("Scenes/Title", R"({"objects": [{"id": "t", "name": "Title", "components": [
        {"type": "UiRect"}, {"type": "Text", "fields": {"text": "Arc"}},
        {"type": "CurvedText", "fields": {"CurveScale": 2, "VertexCurve": {
            "keys": [[1, 0], {"time": 0, "value": 1, "outTangent": -1}, [0.5, 3, 0, 0]],
            "postWrapMode": "PingPong"}}}]}]})");
    engine::Scene& loaded = engine.loadSceneNow("Title", engine::LoadMode::Additive);
    ASSERT_EQ(loaded.roots().size(), 1u);
    auto* ct = loaded.roots()[0]->getComponent<CurvedText>();
    ASSERT_NE(ct, nullptr);
    ASSERT_EQ(ct->VertexCurve.length(), 3);
    EXPECT_FLOAT_EQ(ct->VertexCurve[0].time, 0) << "keys sorted by time";
    EXPECT_FLOAT_EQ(ct->VertexCurve[1].value, 3);
    EXPECT_EQ(ct->VertexCurve.postWrapMode, engine::WrapMode::PingPong);

    // The place is the part of the error path after the component's fields. A key that lacks its
    // value is reported at the key itself, an unknown name at that name.
    struct Case {
        const char* curve;
        const char* place;
    } cases[] = {{R"({"keys": [[0]]})", "/VertexCurve/keys/0"},
                 {R"({"keys": [{"time": 0}]})", "/VertexCurve/keys/0"},
                 {R"({"keys": [{"time": 0, "value": 1, "slope": 2}]})", "/VertexCurve/keys/0/slope"},
                 {R"({"keys": [], "wrap": "Loop"})", "/VertexCurve/wrap"},
                 {R"({"keys": [], "preWrapMode": "Sideways"})", "/VertexCurve/preWrapMode"},
                 {R"([0, 1])", "/VertexCurve"}};
    for (const Case& k : cases) {
        // Each round overwrites the same file. CurvedText is the third component, hence
        // components/2 in the expected path.
        content.write("Scenes/Bad", std::string(R"({"objects": [{"name": "T", "components": [{"type": "UiRect"},
            {"type": "Text"}, {"type": "CurvedText", "fields": {"VertexCurve": )") + k.curve + "}}]}]}");
        try {
            engine.loadSceneNow("Bad", engine::LoadMode::Additive);
            // Unlike FAIL(), this does not return, so the remaining bad curves are still tried.
            ADD_FAILURE() << k.curve;
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("/objects/0/components/2/fields") + k.place),
                      std::string::npos)
                << e.what();
        }
    }
}
