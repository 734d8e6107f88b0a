// The pointer router and the screen a drawable gives, with no window: what the SDL backend feeds
// them is plain events.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineModule.h"
#include "engine/core/Application.h"
#include "engine/gpu/Device.h"
#include "engine/platform/PointerRouter.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

constexpr PixelSize kWindow{540, 960};
constexpr PixelSize kScreen{1080, 1920};

PlatformEvent pointer(PlatformEvent::Kind kind, std::int64_t id, Vec2 at, bool synthesized = false) {
    PlatformEvent e;
    e.kind = kind;
    e.pointerId = id;
    e.position = at;
    e.synthesized = synthesized;
    e.windowSize = kWindow;
    return e;
}

using K = PlatformEvent::Kind;

}  // namespace

TEST(PointerRouter, ATouchAndTheMouseEventMadeFromItCountOnce) {
    PointerRouter router;
    // SDL reports the finger and, marked, the mouse button it makes up from it.
    std::vector<PointerEvent> out;
    for (const auto& e : {pointer(K::PointerDown, 1, {270, 480}), pointer(K::PointerDown, 0, {270, 480}, true),
                          pointer(K::PointerUp, 1, {270, 480}), pointer(K::PointerUp, 0, {270, 480}, true)})
        if (auto p = router.route(e, kScreen)) out.push_back(*p);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, PointerEvent::Kind::Down);
    EXPECT_EQ(out[1].kind, PointerEvent::Kind::Up);
    // Window pixels, origin upper left, to the screen's, origin lower left.
    EXPECT_FLOAT_EQ(out[0].position.x, 540);
    EXPECT_FLOAT_EQ(out[0].position.y, 960);
    EXPECT_FALSE(router.held());
}

TEST(PointerRouter, ASecondFingerDoesNotBreakAHeldAim) {
    PointerRouter router;
    ASSERT_TRUE(router.route(pointer(K::PointerDown, 1, {270, 840}), kScreen));
    // A second finger lands, moves and lifts while the first holds the aim.
    EXPECT_FALSE(router.route(pointer(K::PointerDown, 2, {100, 100}), kScreen));
    EXPECT_FALSE(router.route(pointer(K::PointerMove, 2, {120, 90}), kScreen));
    EXPECT_FALSE(router.route(pointer(K::PointerUp, 2, {120, 90}), kScreen));
    EXPECT_TRUE(router.held());
    // The first finger still drags and lets go.
    auto move = router.route(pointer(K::PointerMove, 1, {300, 800}), kScreen);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->kind, PointerEvent::Kind::Move);
    EXPECT_FLOAT_EQ(move->position.x, 600);
    auto up = router.route(pointer(K::PointerUp, 1, {300, 800}), kScreen);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, PointerEvent::Kind::Up);
    EXPECT_FALSE(router.held());
}

TEST(ScreenFit, AnEmptyOrMinimizedWindowLeavesTheScreenAndDrawsNothing) {
    // Nothing to divide by: no screen comes of it, the pointer maps to the origin.
    for (PixelSize empty : {PixelSize{0, 0}, PixelSize{540, 0}, PixelSize{0, 960}, PixelSize{-1, 960}}) {
        EXPECT_FALSE(PointerRouter::fitScreen(empty, 1920)) << empty.width << "x" << empty.height;
        const Vec2 p = PointerRouter::toScreen({10, 10}, empty, kScreen);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    const auto portrait = PointerRouter::fitScreen({1080, 1920}, 1920);
    ASSERT_TRUE(portrait);
    EXPECT_EQ(portrait->width, 1080);
    const auto wide = PointerRouter::fitScreen({1920, 1080}, 1920);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 3413);
    EXPECT_EQ(wide->height, 1920);

    // The renderer with a device but an empty drawable pauses drawing.
    Application::reset();
    registerEngineTypes();
    TempContent content;
    Engine engine{EngineOptions{content.dir()}};
    engine.createScene("Test");
    auto* render = engine.subsystem<RenderSubsystem>();
    ASSERT_NE(render, nullptr);
    auto device = gpu::makeNullDevice();
    render->setDevice(device.get());
    render->setTarget({540, 960});
    engine.step(0.02);
    EXPECT_EQ(render->stats().framesDrawn, 1);
    render->setTarget({0, 0});
    engine.step(0.02);
    engine.step(0.02);
    EXPECT_EQ(render->stats().framesDrawn, 1);
    render->setTarget({540, 960});
    engine.step(0.02);
    EXPECT_EQ(render->stats().framesDrawn, 2);
    render->setDevice(nullptr);
    Application::reset();
}
