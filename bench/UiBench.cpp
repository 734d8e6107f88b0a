// Cost of the UI's per-frame work: a flex layout pass and a curved title's warp.
#include <benchmark/benchmark.h>

#include "engine/runtime/Engine.h"
#include "engine/ui/Text.h"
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

}  // namespace
