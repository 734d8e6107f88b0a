// The pointer router and the screen a drawable gives, with no window: what the SDL backend feeds
// them is plain events.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <signal.h>
#include <unistd.h>

#include "engine/EngineModule.h"
#include "engine/core/Application.h"
#include "engine/gpu/Device.h"
#include "engine/input/PointerRouter.h"
#include "engine/platform/EndSignals.h"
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
        for (const auto& p : router.route(e, kScreen)) out.push_back(p);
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
    ASSERT_EQ(router.route(pointer(K::PointerDown, 1, {270, 840}), kScreen).size(), 1u);
    // A second finger lands, moves and lifts while the first holds the aim.
    EXPECT_TRUE(router.route(pointer(K::PointerDown, 2, {100, 100}), kScreen).empty());
    EXPECT_TRUE(router.route(pointer(K::PointerMove, 2, {120, 90}), kScreen).empty());
    EXPECT_TRUE(router.route(pointer(K::PointerUp, 2, {120, 90}), kScreen).empty());
    EXPECT_TRUE(router.held());
    // The first finger still drags and lets go.
    auto move = router.route(pointer(K::PointerMove, 1, {300, 800}), kScreen);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].kind, PointerEvent::Kind::Move);
    EXPECT_FLOAT_EQ(move[0].position.x, 600);
    auto up = router.route(pointer(K::PointerUp, 1, {300, 800}), kScreen);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].kind, PointerEvent::Kind::Up);
    EXPECT_FALSE(router.held());
}

// A press whose release never comes ends in a cancel (nothing fires), and the next press works.
TEST(PointerRouter, ALostPressEndsInACancelAndTheNextPressWorks) {
    using P = PointerEvent::Kind;
    const std::int64_t every = PlatformEvent::kEveryPointer;
    struct Case {
        const char* what;
        std::vector<PlatformEvent> events;
        std::vector<P> want;
    };
    const Case cases[] = {
        {"the window loses focus while a finger aims",
         {pointer(K::PointerDown, 1, {270, 840}), pointer(K::PointerMove, 1, {250, 800}), pointer(K::PointerCancel, every, {}),
          pointer(K::PointerDown, 7, {270, 840}), pointer(K::PointerUp, 7, {270, 840})},
         {P::Down, P::Move, P::Cancel, P::Down, P::Up}},
        {"the browser cancels the held touch",
         {pointer(K::PointerDown, 1, {270, 840}), pointer(K::PointerCancel, 1, {}), pointer(K::PointerDown, 2, {270, 840})},
         {P::Down, P::Cancel, P::Down}},
        {"a second finger's cancel leaves the aim held",
         {pointer(K::PointerDown, 1, {270, 840}), pointer(K::PointerDown, 2, {100, 100}), pointer(K::PointerCancel, 2, {})},
         {P::Down}},
        {"a cancel with nothing held",
         {pointer(K::PointerCancel, every, {}), pointer(K::PointerCancel, 0, {})},
         {}},
        {"the release that comes after a cancel is not a second end",
         {pointer(K::PointerDown, 0, {270, 840}), pointer(K::PointerCancel, every, {}), pointer(K::PointerUp, 0, {270, 840})},
         {P::Down, P::Cancel}},
        {"the held pointer goes down again: its release was lost",
         {pointer(K::PointerDown, 0, {270, 840}), pointer(K::PointerDown, 0, {100, 100}), pointer(K::PointerUp, 0, {100, 100})},
         {P::Down, P::Cancel, P::Down, P::Up}},
    };
    for (const Case& c : cases) {
        PointerRouter router;
        std::vector<PointerEvent> out;
        for (const auto& e : c.events)
            for (const auto& p : router.route(e, kScreen)) out.push_back(p);
        std::vector<P> kinds;
        for (const auto& p : out) kinds.push_back(p.kind);
        EXPECT_EQ(kinds, c.want) << c.what;
        for (std::size_t i = 1; i < out.size(); ++i)
            if (out[i].kind == P::Cancel) {
                // Where the lost pointer was last seen: its end is no movement.
                EXPECT_FLOAT_EQ(out[i].position.x, out[i - 1].position.x) << c.what;
                EXPECT_FLOAT_EQ(out[i].position.y, out[i - 1].position.y) << c.what;
            }
    }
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

// The X server's socket closing under a drawing run, or an output's reader leaving, must come back
// as a failed write the run reports, not as a SIGPIPE that kills it before it has stored anything.
TEST(EndSignals, AWriteToAGonePeerFailsInsteadOfKillingTheRun) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    {
        const engine::EndSignals signals;
        errno = 0;
        EXPECT_EQ(::write(ends[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    struct sigaction now {};
    ::sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the handling before it comes back";
    ::close(ends[1]);
}
