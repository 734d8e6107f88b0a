// Cost of the game's persisted writes and of its event dispatch.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "engine/vars/SharedVariable.h"
#include "game/GameModule.h"
#include "game/app/DataItem.h"
#include "game/events/GameEvent.h"
#include "game/events/GameEventListener.h"

namespace {

std::filesystem::path tempStorePath() {
    return std::filesystem::temp_directory_path() / ("satchel-bench-" + std::to_string(::getpid()) + ".sqlite");
}

void removeStore(const std::filesystem::path& p) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(p.string() + suffix);
}

// One write of a persisted integer as the game does it: on a file store, committed and synced
// before the call returns. This is the cost a level-up or a settings toggle pays.
void BM_DataItemIntWrite_File(benchmark::State& state) {
    const auto path = tempStorePath();
    removeStore(path);
    engine::Prefs::use(engine::PrefStore::open(path.string()));
    game::DataItem<int> item("Bench_Level", 1);
    int v = 0;
    for (auto _ : state) item.Value(++v);
    engine::Prefs::use(engine::PrefStore::openInMemory());
    removeStore(path);
}
BENCHMARK(BM_DataItemIntWrite_File)->Unit(benchmark::kMicrosecond);

// The same write without the disk, to tell the store's own overhead from the sync.
void BM_DataItemIntWrite_Memory(benchmark::State& state) {
    engine::Prefs::use(engine::PrefStore::openInMemory());
    game::DataItem<int> item("Bench_Level", 1);
    int v = 0;
    for (auto _ : state) item.Value(++v);
}
BENCHMARK(BM_DataItemIntWrite_Memory)->Unit(benchmark::kMicrosecond);

// A raise reaching N enabled listeners, each with a one-entry response list, as a scene full of
// reacting objects would have.
void BM_GameEventRaise(benchmark::State& state) {
    engine::Log::setEcho(false);
    game::registerGameModule();
    engine::Engine eng(engine::EngineOptions{BENCH_CONTENT_DIR});
    eng.createScene("Bench");
    auto* event = eng.assets().load<game::GameEvent>("Events/Bench");
    auto* answers = eng.assets().load<engine::SharedInt>("Variables/Answers");
    const auto listeners = static_cast<int>(state.range(0));
    for (int i = 0; i < listeners; ++i) {
        engine::SceneObject* obj = eng.createObject("Listener " + std::to_string(i));
        obj->setActive(false);  // so the listener registers with its event set, at activation
        auto* l = obj->addComponent<game::GameEventListener>();
        l->Event = engine::Ref<game::GameEvent>(event);
        l->Response.add(answers, "Add", engine::Value(1));
        obj->setActive(true);
    }
    if (event->listenerCount() != static_cast<std::size_t>(listeners)) state.SkipWithError("listeners did not register");
    answers->Reset();
    for (auto _ : state) event->Raise();
    // Every listener's answer must have landed, or the figure measures a short cut.
    if (answers->Value() != static_cast<long long>(state.iterations()) * listeners)
        state.SkipWithError("not every listener answered every raise");
    state.counters["listeners"] = listeners;
}
BENCHMARK(BM_GameEventRaise)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
