/*
 * Checks UI geometry, hit testing, pointer delivery, text fitting and the run dump on a live
 * engine. Each test builds a canvas with rectangles under it, in a space where y grows upwards and
 * the default screen is 1080 by 1920, so (540, 960) is the centre. Geometry and hit tests are
 * queried directly and reflect changes at once, while pointer events and content fitting take
 * effect during an engine step. Screen settings belong to the application rather than the engine,
 * which is why the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include "engine/EngineModule.h"
#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/runtime/Dump.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Clickable.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSubsystem.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// Records callbacks in the order they arrive. Tests compare the whole list, so a missing, extra or
// misplaced event fails, and they clear it between gestures.
struct PointerLog : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler, IPointerCancelHandler {
    std::vector<std::string> events;
    void OnPointerDown(const PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(const PointerEventData&) override { events.push_back("up"); }
    void OnPointerCancel(const PointerEventData&) override { events.push_back("cancel"); }
    void OnPointerClick(const PointerEventData&) override { events.push_back("click"); }
};

// Takes the lower left corner and a size, whereas Rect stores two corners and derives width and
// height from them.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.min.x, x);
    EXPECT_FLOAT_EQ(r.min.y, y);
    EXPECT_FLOAT_EQ(r.width(), w);
    EXPECT_FLOAT_EQ(r.height(), h);
}

}  // namespace

class Ui : public ::testing::Test {
protected:
    // Declared first so that the reset and the type registration run before the engine member is
    // constructed.
    bool registered = (Application::reset(), registerEngineTypes(), true);
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    Scene& scene = engine.createScene("Test");
    // The body runs before the members are destroyed, so the engine still exists during this
    // reset. It also keeps the screen size written by the canvas test from reaching later tests.
    ~Ui() override { Application::reset(); }

    SceneObject* canvas(int sortOrder = 0) {
        SceneObject* o = engine.createObject("Canvas");
        o->addComponent<UiRect>();
        o->addComponent<Canvas>()->sortOrder = sortOrder;
        return o;
    }
    // A point-anchored rectangle of `size` with its pivot `at` the parent's anchor `anchor`.
    UiRect* rect(SceneObject* parent, const char* name, Vec2 anchor, Vec2 at, Vec2 size) {
        SceneObject* o = engine.createObject(name, parent);
        auto* r = o->addComponent<UiRect>();
        // With both anchors on one point the parent's size adds nothing, so the size delta set
        // next is the size itself.
        r->anchorMin = r->anchorMax = anchor;
        r->setSizeDelta(size);
        r->setAnchoredPosition(at);
        return r;
    }
    void press(Vec2 at, PointerEvent::Kind kind) {
        // The event is only queued here; the step delivers it. Each press therefore gets its own
        // frame, and the log can be read as soon as this returns.
        engine.subsystem<InputSubsystem>()->push({kind, at});
        engine.step(0.02);
    }
};

TEST_F(Ui, RectanglesFollowAnchorsPivotOffsetsAndScale) {
    SceneObject* c = canvas();
    UiRect* panel = rect(c, "Panel", {0.5f, 0}, {0, 100}, {400, 200});
    // The anchor is the middle of the bottom edge, x = 540, so the left edge is 540 - 200 = 340
    // and the bottom is 100 - 100 = 0.
    expectRect(panel->screenRect(), 340, 0, 400, 200);  // pivot in the middle: 100 up is the centre
    EXPECT_EQ(panel->anchoredPosition(), Vec2(0, 100));

    // A child stretched over its parent with 10-unit margins, then scaled about its pivot.
    SceneObject* o = engine.createObject("Inner", &panel->object());
    auto* inner = o->addComponent<UiRect>();
    inner->anchorMin = {0, 0};
    inner->anchorMax = {1, 1};
    inner->offsetMin = {10, 10};
    inner->offsetMax = {-10, -10};
    EXPECT_EQ(inner->size(), Vec2(380, 180));
    expectRect(inner->screenRect(), 350, 10, 380, 180);
    o->setLocalScale({0.5f, 0.5f, 1});
    // The centre stays at (540, 100) while the size halves to 190 by 90, which puts the corner at
    // 540 - 95 = 445 and 100 - 45 = 55.
    expectRect(inner->screenRect(), 445, 55, 190, 90);

    inner->setSizeWithCurrentAnchors(Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(inner->size().x, 100);
    // On a stretched axis the delta is measured against the span of the anchors: 100 - 400 = -300.
    EXPECT_FLOAT_EQ(inner->sizeDelta().x, -300);
    inner->setPivot({0, 0.5f});
    EXPECT_EQ(inner->anchoredPosition(), Vec2(0, 0)) << "a new pivot keeps the anchored position";
}

TEST_F(Ui, CanvasScalesItsReferenceResolutionToTheScreen) {
    // The scale blends width / 1080 and height / 1920: match 0 takes the width ratio, match 1 the
    // height ratio. The last case has ratios 2 and 0.5 and expects 1, so the blend is geometric; a
    // plain average would give 1.25.
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {{1080, 1920, 0.5f, 1}, {540, 960, 0.5f, 0.5f}, {2160, 1920, 0, 2}, {2160, 1920, 1, 1},
                 {2160, 960, 0.5f, 1}};
    for (const Case& k : cases) {
        Application::settings().screenWidth = k.w;
        Application::settings().screenHeight = k.h;
        SceneObject* c = canvas();
        c->getComponent<Canvas>()->matchWidthOrHeight = k.match;
        EXPECT_FLOAT_EQ(c->getComponent<Canvas>()->scaleFactor(), k.scale) << k.w << "x" << k.h;
        // A corner button keeps its place relative to the screen corner.
        UiRect* b = rect(c, "B", {1, 1}, {-50, -50}, {100, 100});
        // The pivot is 50 units in from the corner and half the button is 50 units, so its far
        // corner meets the screen's corner at any scale. Only the pixel width changes, for example
        // to 50 at scale 0.5.
        const Rect r = b->screenRect();
        EXPECT_FLOAT_EQ(r.max.x, static_cast<float>(k.w));
        EXPECT_FLOAT_EQ(r.max.y, static_cast<float>(k.h));
        EXPECT_FLOAT_EQ(r.width(), 100 * k.scale);
        // Removed, with a step to carry it out, so that canvases don't pile up from one case to
        // the next.
        engine.destroy(c);
        engine.step(0.02);
    }
}

TEST_F(Ui, HitTestingTakesTheTopMostRectangle) {
    SceneObject* low = canvas(0);
    SceneObject* high = canvas(5);
    UiRect* back = rect(low, "Back", {0.5f, 0.5f}, {0, 0}, {600, 600});
    back->object().addComponent<Image>();
    UiRect* front = rect(low, "Front", {0.5f, 0.5f}, {0, 0}, {200, 200});
    front->object().addComponent<Image>();
    // Covers x from 740 to 840, inside the back rectangle's 240 to 840 but clear of the front one,
    // so at its centre the two canvases really compete.
    UiRect* overlay = rect(high, "Overlay", {0.5f, 0.5f}, {250, 0}, {100, 100});
    overlay->object().addComponent<Image>();
    const Vec2 centre(540, 960);

    EXPECT_EQ(UiSubsystem::hitTest(centre), &front->object()) << "later siblings draw on top";
    EXPECT_EQ(UiSubsystem::hitTest(centre + Vec2(250, 0)), &overlay->object()) << "a higher sort order wins";
    EXPECT_EQ(UiSubsystem::hitTest({5, 5}), nullptr);
    // A graphic that is no raycast target lets the hit through to whatever lies beneath it.
    front->object().getComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(UiSubsystem::hitTest(centre), &back->object());
    // The front rectangle is a sibling, still active but no longer a target, so nothing is left to
    // hit at the centre.
    back->object().setActive(false);
    EXPECT_EQ(UiSubsystem::hitTest(centre), nullptr) << "an inactive object hides its subtree";

    // Rounded corners: the corner's tip is outside the shape.
    back->object().setActive(true);
    back->object().getComponent<Image>()->cornerRadius = 100;
    // The corner's arc is centred 200 units in on both axes. This point is 95 away from that on
    // each, about 134 in all and beyond the radius of 100. The next point is just as near the left
    // edge but at mid-height, where the edge is straight.
    EXPECT_EQ(UiSubsystem::hitTest(centre + Vec2(-295, -295)), nullptr);
    EXPECT_EQ(UiSubsystem::hitTest(centre + Vec2(-295, 0)), &back->object());
}

TEST_F(Ui, PointerEventsReachTheHitObjectOrItsNearestHandler) {
    SceneObject* c = canvas();
    UiRect* button = rect(c, "Button", {0.5f, 0.5f}, {0, 0}, {300, 100});
    auto* log = button->object().addComponent<PointerLog>();
    UiRect* label = rect(&button->object(), "Label", {0.5f, 0.5f}, {0, 0}, {200, 50});
    // The label has a graphic but no handler and the button a handler but no graphic, so the hit
    // has to climb to the parent for the log to fill.
    label->object().addComponent<Image>();

    press({540, 960}, PointerEvent::Kind::Down);  // on the label: bubbles to the button
    // Released at another point of the same label: a click needs the same target, not the same
    // position.
    press({560, 970}, PointerEvent::Kind::Up);
    EXPECT_EQ(log->events, (std::vector<std::string>{"down", "up", "click"}));

    log->events.clear();
    press({540, 960}, PointerEvent::Kind::Down);
    // The release still goes to the object that took the press, though the pointer is now far
    // outside it; only the click is dropped.
    press({10, 10}, PointerEvent::Kind::Up);
    EXPECT_EQ(log->events, (std::vector<std::string>{"down", "up"})) << "released elsewhere: no click";

    log->events.clear();
    press({10, 10}, PointerEvent::Kind::Down);
    press({540, 960}, PointerEvent::Kind::Up);
    EXPECT_TRUE(log->events.empty()) << "pressed elsewhere: nothing";

    // A press the platform lost: the button hears a cancel, no up and no click, and the next
    // press is a press again.
    log->events.clear();
    press({540, 960}, PointerEvent::Kind::Down);
    press({540, 960}, PointerEvent::Kind::Cancel);
    press({540, 960}, PointerEvent::Kind::Down);
    press({540, 960}, PointerEvent::Kind::Up);
    EXPECT_EQ(log->events, (std::vector<std::string>{"down", "cancel", "down", "up", "click"}));
    log->events.clear();

    log->setEnabled(false);
    press({540, 960}, PointerEvent::Kind::Down);
    press({540, 960}, PointerEvent::Kind::Up);
    EXPECT_TRUE(log->events.empty()) << "a disabled handler hears nothing";
}

TEST_F(Ui, ClickableInvokesItsCallbacksWhileInteractable) {
    SceneObject* c = canvas();
    UiRect* b = rect(c, "Button", {0.5f, 0.5f}, {0, 0}, {300, 100});
    b->object().addComponent<Image>();
    auto* click = b->object().addComponent<Clickable>();
    SceneObject* target = engine.createObject("Target");
    // The callback is stored as an object, a method name and an argument. The target is separate
    // from the button, so switching it off leaves the button clickable for the second half of the
    // test.
    click->onClick.add(target, "SetActive", Value(false));
    press({540, 960}, PointerEvent::Kind::Down);
    press({540, 960}, PointerEvent::Kind::Up);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_EQ(click->clickCount(), 1);
    click->interactable = false;
    press({540, 960}, PointerEvent::Kind::Down);
    press({540, 960}, PointerEvent::Kind::Up);
    EXPECT_EQ(click->clickCount(), 1);
}

TEST_F(Ui, TheDumpShowsEveryTextsStringAndEveryRectanglesPlaceOnScreen) {
    SceneObject* c = canvas();
    UiRect* title = rect(c, "Title", {0.5f, 1}, {0, -100}, {600, 100});
    title->object().addComponent<Text>()->setText("<b>Level</b> 7");
    engine.step(0.02);
    const auto dump = dumpRun(engine);
    // Both start as null, so if the search below finds no such object or component the comparisons
    // fail instead of passing unnoticed.
    nlohmann::json text, screen;
    for (const auto& o : dump["scenes"][0]["objects"])
        if (o["path"] == "/Canvas/Title")
            for (const auto& comp : o["components"]) {
                if (comp["type"] == "Text") text = comp["state"]["text"];
                if (comp["type"] == "UiRect") screen = comp["state"]["screenRect"];
            }
    EXPECT_EQ(text, "Level 7");
    // The anchor is the middle of the top edge, so the centre is (540, 1820), and half of 600 by
    // 100 off that gives the corner (240, 1770).
    EXPECT_EQ(screen, nlohmann::json::array({240.0, 1770.0, 600.0, 100.0}));
    EXPECT_EQ(dump["subsystems"]["ui"]["clicks"], 0);

    // The ui part lists texts and rectangles under roots hidden from the hierarchy too.
    c->setHideFlags(HideFlags::HideInHierarchy);
    const auto hidden = dumpRun(engine);
    for (const auto& o : hidden["scenes"][0]["objects"]) EXPECT_NE(o["path"], "/Canvas/Title");
    const auto& ui = hidden["subsystems"]["ui"];
    ASSERT_EQ(ui["texts"].size(), 1u);
    EXPECT_EQ(ui["texts"][0]["path"], "/Canvas/Title");
    EXPECT_EQ(ui["texts"][0]["text"], "Level 7");
    // The canvas has a rectangle of its own and is listed first, so the title's is at index 1.
    EXPECT_EQ(ui["rects"].size(), 2u);
    EXPECT_EQ(ui["rects"][1]["screenRect"], nlohmann::json::array({240.0, 1770.0, 600.0, 100.0}));
}

// The layout pass fits again only when what a fit depends on moved; whatever moved it, directly
// written fields included, the next frame's pass must see it.
TEST_F(Ui, AFitterFollowsEveryChangeItDependsOnAndLeavesASteadyTextAlone) {
    SceneObject* c = canvas();
    UiRect* holder = rect(c, "Holder", {0.5f, 0.5f}, {0, 0}, {800, 400});
    UiRect* label = rect(&holder->object(), "Label", {0.5f, 0.5f}, {0, 0}, {10, 10});
    label->anchorMin = {0, 0.5f};  // stretched across its holder: its width takes the holder's
    label->anchorMax = {1, 0.5f};
    auto* text = label->object().addComponent<Text>();
    text->setText("Hello");
    auto* fitter = label->object().addComponent<ContentSizeFitter>();
    fitter->horizontalFit = FitMode::PreferredSize;
    fitter->verticalFit = FitMode::PreferredSize;
    engine.step(0.02);
    const Vec2 hello = text->preferredSize();
    EXPECT_EQ(label->size(), hello);
    // The serial rises when the text is laid out, so comparing it tells a skipped layout from one
    // that was repeated with the same result.
    const long long serial = text->layoutSerial();
    engine.step(0.02);
    engine.step(0.02);
    EXPECT_EQ(text->layoutSerial(), serial) << "nothing changed: no new layout";

    // No setter runs on a plain field write, so the pass has to notice the new string by itself.
    text->text = "Hello, wide world";  // written directly, not through setText
    engine.step(0.02);
    EXPECT_GT(label->size().x, hello.x);
    EXPECT_EQ(label->size(), text->preferredSize());
    EXPECT_GT(text->layoutSerial(), serial) << "a new size lays the text out again";

    const Vec2 fitted = label->size();
    // Here the text is unchanged and only the fitted result was disturbed, so the rectangle's own
    // size has to count among the things a fit depends on.
    label->setSizeDelta({3, 3});  // someone else resized it
    engine.step(0.02);
    EXPECT_EQ(label->size(), fitted);

    holder->setSizeDelta({500, 400});  // the parent's size feeds a stretched rectangle's
    // Checked before the step: the narrower holder takes 300 units off the label at once, and the
    // fitter makes up for it only in the next frame.
    EXPECT_NE(label->size(), fitted);
    engine.step(0.02);
    EXPECT_EQ(label->size(), fitted);

    text->fontSize = 72;
    engine.step(0.02);
    EXPECT_EQ(label->size(), text->preferredSize());
    EXPECT_GT(label->size().y, fitted.y);

    fitter->setEnabled(false);
    label->setSizeDelta({3, 3});
    engine.step(0.02);
    // The delta is compared rather than the size, because the label is stretched and its width
    // includes the holder's 500.
    EXPECT_EQ(label->sizeDelta(), Vec2(3, 3)) << "a disabled fitter leaves the rectangle as it is";
    // Nothing about the text changed while the fitter was off, yet switching it on must bring a
    // new fit.
    fitter->setEnabled(true);
    engine.step(0.02);
    EXPECT_EQ(label->size(), text->preferredSize());
}

// Hit targets are kept between events; a rectangle moved, made or switched on between two events
// is hit where it is at the second.
TEST_F(Ui, HitTargetsFollowMovesAndNewRectanglesBetweenEvents) {
    SceneObject* c = canvas();
    UiRect* a = rect(c, "A", {0.5f, 0.5f}, {0, 0}, {100, 100});
    a->object().addComponent<Image>();
    EXPECT_EQ(UiSubsystem::hitTest({540, 960}), &a->object());
    // No step separates the move from the queries, so kept targets have to be refreshed by the hit
    // test itself.
    a->setAnchoredPosition({300, 0});
    EXPECT_EQ(UiSubsystem::hitTest({540, 960}), nullptr);
    EXPECT_EQ(UiSubsystem::hitTest({840, 960}), &a->object());
    // Lies over the middle of the first rectangle and comes later among the siblings, so it would
    // win if it were a target.
    UiRect* b = rect(c, "B", {0.5f, 0.5f}, {300, 0}, {50, 50});
    EXPECT_EQ(UiSubsystem::hitTest({840, 960}), &a->object()) << "no graphic and no handler: not a target";
    // A pointer handler alone makes a rectangle a target; no graphic is needed.
    b->object().addComponent<PointerLog>();
    EXPECT_EQ(UiSubsystem::hitTest({840, 960}), &b->object());
    engine.destroy(b->object().getComponent<PointerLog>());  // the handler alone
    // The removal is checked after a step, unlike the move and the added handler above, which
    // count straight away.
    engine.step(0.02);
    EXPECT_EQ(UiSubsystem::hitTest({840, 960}), &a->object());
    // Another direct field write, which the very next query has to respect without a frame in
    // between.
    a->object().getComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(UiSubsystem::hitTest({840, 960}), nullptr);
}
