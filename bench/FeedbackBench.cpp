// Cost of mixing sound and of the designers' content check.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSubsystem.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/editor/Validator.h"

namespace {

const std::string kGameContent = std::string(BENCH_CONTENT_DIR) + "/../../content";

// One second of device-rate audio with ten looping sources playing, mixed in device-sized
// blocks. The "real time" counter is the fraction of a second of wall time one second of audio
// costs: 0.001 means the mixer needs a thousandth of the time it fills.
void BM_MixTenSourcesOneSecond(benchmark::State& state) {
    engine::PcmData pcm;
    pcm.rate = 44100;
    pcm.channels = 1;
    for (int i = 0; i < 44100 / 3; ++i) pcm.samples.push_back(static_cast<std::int16_t>(9000 * std::sin(i * 0.07)));
    auto clip = std::make_shared<const engine::AudioClip>("bench", pcm);
    engine::Mixer mixer;
    for (int i = 0; i < 10; ++i) {
        auto& v = mixer.voice(mixer.acquire());
        v.clip = clip;
        v.loop = true;
        v.volume = 0.1f;
        v.playing = true;
        v.cursor = static_cast<std::size_t>(i) * 997;
    }
    constexpr std::size_t kBlock = 1024;
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        for (std::size_t done = 0; done < engine::AudioClip::kDeviceRate; done += kBlock) {
            mixer.mix(out.data(), std::min(kBlock, engine::AudioClip::kDeviceRate - done));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["wall_s_per_audio_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixTenSourcesOneSecond)->Unit(benchmark::kMicrosecond);

// A clip's making, as one frame used to do it at the clip's first play (its WAV read again and
// converted whole), against the most one frame now spends on it: the audio subsystem's budget of
// frames, made from the recipe (the dearer of the two). Arg: 0 the explosion, 1 the music loop.
const char* kClips[] = {"Explosion", "Music"};
void BM_ClipMadeWholeFromItsWav(benchmark::State& state) {
    const std::string name = kClips[state.range(0)];
    const std::string wav = kGameContent + "/Sounds/" + name + ".wav";
    for (auto _ : state) {
        auto clip = engine::AudioClip::load(wav, name);
        benchmark::DoNotOptimize(clip->stereo().data());
    }
    state.SetLabel(name);
}
BENCHMARK(BM_ClipMadeWholeFromItsWav)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ClipMadeFromItsRecipe(benchmark::State& state) {
    const std::string name = kClips[state.range(0)];
    const bool whole = state.range(1) != 0;
    engine::SynthRecipe recipe;
    for (const auto& r : engine::readSynthRecipes(kGameContent + "/Sounds/Sounds.synth"))
        if (r.name == name) recipe = r;
    for (auto _ : state) {
        auto clip = engine::AudioClip::fromRecipe(recipe, name);
        if (whole) benchmark::DoNotOptimize(clip->stereo().data());
        else benchmark::DoNotOptimize(clip->prepare(engine::AudioSubsystem::kPrepareFramesPerFrame));
    }
    state.SetLabel(name + (whole ? ", whole" : ", one frame's budget"));
}
BENCHMARK(BM_ClipMadeFromItsRecipe)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// The whole validator over the game's own content, as `game-tools check` runs it.
void BM_ValidateGameContent(benchmark::State& state) {
    engine::Log::setEcho(false);
    game::registerGameModule();
    engine::Engine engine(engine::EngineOptions{kGameContent});
    std::size_t problems = 0;
    for (auto _ : state) {
        const auto report = game::validateContent(kGameContent);
        problems += report.problems.size();
        benchmark::DoNotOptimize(report.files);
    }
    if (problems) state.SkipWithError("the game's content has problems");
}
BENCHMARK(BM_ValidateGameContent)->Unit(benchmark::kMillisecond);

}  // namespace
