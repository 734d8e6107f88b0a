// The sound recipe file that `game-tools synth` reads, on arbitrary bytes, and the sounds made from
// what reads (when they are short enough to make within the time limit of one input). A load error
// naming the file is the expected answer; a recipe that reads but breaks the reader's promises, or
// a sound of another length than asked, is a finding.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/Synth.h"
#include "engine/core/Error.h"
#include "fuzz/Scratch.h"

namespace fs = std::filesystem;

namespace {
fs::path file;
// Samples times layers: the shipped recipes need about 0.6 million; a long recipe is the designer's
// choice, not a fault, so only those up to a few times that are made.
constexpr double kWorkBudget = 8e6;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = fuzz::scratchFolder() / ("satchel-fuzz-synth-" + std::to_string(getpid()) + ".synth");
    std::atexit([] {
        std::error_code ec;
        fs::remove(file, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<engine::SynthRecipe> recipes;
    try {
        recipes = engine::readSynthRecipes(file.string());
    } catch (const engine::Error&) {
        return 0;
    }
    double work = 0;
    for (const auto& r : recipes) {
        if (r.rate < 8000 || r.rate > 192000 || !(r.seconds > 0 && r.seconds <= 30) || !(r.gain >= 0 && r.gain <= 1))
            __builtin_trap();
        for (const auto& l : r.layers)
            if (!(l.from >= 0 && l.length >= 0 && l.freqFrom >= 1 && l.freqTo >= 1 && l.sustain >= 0 && l.sustain <= 1))
                __builtin_trap();
        work += static_cast<double>(r.seconds) * r.rate * static_cast<double>(r.layers.size() + 1);
    }
    if (work > kWorkBudget) return 0;
    for (const auto& r : recipes) {
        const engine::PcmData pcm = engine::synthesize(r);
        if (pcm.channels != 1 || pcm.rate != r.rate ||
            static_cast<long>(pcm.samples.size()) != std::lround(static_cast<double>(r.seconds) * r.rate))
            __builtin_trap();
    }
    return 0;
}
