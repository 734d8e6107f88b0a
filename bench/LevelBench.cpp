// Cost of building a level: one copy per slot along z, the whole level at once on a scene load.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/levels/LevelCreator.h"

namespace {

// A level of `segments` slots: start, one plain middle list of segments - 2 copies of one
// three-part template, end. Only the build is timed; clearing the scene between builds is not.
void BM_BuildLevel(benchmark::State& state) {
    engine::Log::setEcho(false);
    game::registerGameModule();
    engine::Engine engine(engine::EngineOptions{BENCH_CONTENT_DIR});
    engine.createScene("Bench");
    engine::SceneObject* segment = engine.assets().loadTemplate("Templates/Segment");
    game::LevelCreator level;
    level.StartObject_ = segment;
    level.EndObject_ = segment;
    level.MiddleLists_.resize(1);
    level.MiddleLists_[0].MiddleObjects_.assign(static_cast<std::size_t>(state.range(0) - 2), segment);
    for (auto _ : state) {
        level.Create();
        while (!level.allObjectsCreated()) level.GetNextItem();
        state.PauseTiming();
        for (auto& root : engine.activeScene()->roots()) engine.destroy(root.get());
        engine.step(0);
        engine::Log::clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.counters["segments"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BuildLevel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
