// Cost of the engine's own frame work on large scenes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/object/Scene.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"

namespace {

// One frame in which N root objects of a scene of N + 1 roots are destroyed, as a level teardown
// or a wave of spent bullets does. The frame's time covers the destroys at its end.
void BM_FrameDestroyingRoots(benchmark::State& state) {
    engine::Log::setEcho(false);
    game::registerGameModule();
    engine::Engine eng(engine::EngineOptions{BENCH_CONTENT_DIR});
    engine::Scene& scene = eng.createScene("Bench");
    const auto count = static_cast<std::size_t>(state.range(0));
    eng.createObject("Keeper");
    std::vector<engine::SceneObject*> roots;
    for (auto _ : state) {
        state.PauseTiming();
        roots.clear();
        for (std::size_t i = 0; i < count; ++i) roots.push_back(eng.createObject("Root"));
        for (engine::SceneObject* r : roots) eng.destroy(r);
        state.ResumeTiming();
        eng.step(1.0 / 60.0);
    }
    if (scene.roots().size() != 1) state.SkipWithError("the destroyed roots are still in the scene");
    state.counters["roots"] = static_cast<double>(count);
}
BENCHMARK(BM_FrameDestroyingRoots)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
