// Cost of the UI's per-frame work: a flex layout pass and a curved title's warp; and of a pointer
// event's hit test.
#include <benchmark/benchmark.h>

#include "engine/runtime/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSubsystem.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "game/GameModule.h"
#include "game/ui/CurvedText.h"
#include "game/ui/FlexLayout.h"

namespace {

engine::SceneObject* makeCanvas(engine::Engine& engine) {
    engine::SceneObject* c = engine.createObject("Canvas");
    c->addComponent<engine::UiRect>();
    c->addComponent<engine::Canvas>();
    return c;
}

// One layout pass of a row of 10 children spaced evenly, as every frame in play runs it (the
// children collected once before, as at start).
void BM_RowLayoutPass_10Children(benchmark::State& state) {
    game::registerGameModule();
    engine::Engine engine(engine::EngineOptions{BENCH_CONTENT_DIR});
    engine.createScene("Bench");
    engine::SceneObject* row = engine.createObject("Row", makeCanvas(engine));
    row->addComponent<engine::UiRect>()->setSizeDelta({1000, 100});
    auto* layout = row->addComponent<game::Row>();
    layout->setAlignment(game::MainAxisAlignment::SpaceEvenly);
    for (int i = 0; i < 10; ++i)
        engine.createObject("Child", row)->addComponent<engine::UiRect>()->setSizeDelta({60, 60});
    layout->Init();
    for (auto _ : state) {
        layout->Resize(false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RowLayoutPass_10Children)->Unit(benchmark::kMicrosecond);

// A full warp of a 40-character curved title: the straight regeneration of the text mesh, the
// bend of every character and the push of the vertices, as after every change of the title.
void BM_CurvedTitleWarp_40Characters(benchmark::State& state) {
    game::registerGameModule();
    engine::Engine engine(engine::EngineOptions{BENCH_CONTENT_DIR});
    engine.createScene("Bench");
    engine::SceneObject* title = engine.createObject("Title", makeCanvas(engine));
    title->addComponent<engine::UiRect>()->setSizeDelta({1000, 200});
    auto* text = title->addComponent<engine::Text>();
    text->fontSize = 60;
    text->enableWordWrapping = false;
    text->setText("Level complete! Next stop: level eleven!");  // 40 characters
    auto* curved = title->addComponent<game::CurvedText>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(curved->warpOnce(10));
        benchmark::ClobberMemory();
    }
    state.counters["characters"] = static_cast<double>(text->textInfo().characterCount);
}
BENCHMARK(BM_CurvedTitleWarp_40Characters)->Unit(benchmark::kMicrosecond);

// One pointer event (a press, then its release, counted as two) through hit testing and delivery:
// `range(0)` buttons on a canvas among `range(1)` objects with no UI at all, as in a level where
// the enemies and the level's pieces outnumber the buttons of its screens.
void BM_PointerEventHitTest(benchmark::State& state) {
    game::registerGameModule();
    engine::Engine engine(engine::EngineOptions{BENCH_CONTENT_DIR});
    engine.createScene("Bench");
    for (int i = 0; i < state.range(1); ++i) engine.createObject("Piece");
    engine::SceneObject* canvas = makeCanvas(engine);
    for (int i = 0; i < state.range(0); ++i) {
        engine::SceneObject* b = engine.createObject("Button", canvas);
        auto* r = b->addComponent<engine::UiRect>();
        r->setSizeDelta({80, 80});
        r->setAnchoredPosition({static_cast<float>(i % 10) * 90 - 400, static_cast<float>(i / 10) * 90 - 400});
        b->addComponent<engine::Image>();
    }
    engine.step(0.02);
    auto* ui = engine.subsystem<engine::UiSubsystem>();
    const engine::Vec2 at{540, 960};
    for (auto _ : state) {
        ui->handle({engine::PointerEvent::Kind::Down, at});
        ui->handle({engine::PointerEvent::Kind::Up, at});
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_PointerEventHitTest)->Args({100, 10'000})->Args({10'000, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
