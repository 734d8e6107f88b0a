#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/Wav.h"

namespace engine {

// The project's small synthesizer: layers of tones and noise, each shaped by an envelope, summed
// into 16-bit PCM. The same recipe gives the same samples, so generated sounds can be committed
// and checked.
struct SynthLayer {
    enum class Wave { Sine, Square, Triangle, Saw, Noise };
    Wave wave = Wave::Sine;
    float freqFrom = 440, freqTo = 440;  // Hz; sweeps exponentially; for noise, the low-pass cutoff
    float gain = 1;                      // 0 to 1
    float from = 0, length = 0;          // seconds into the sound, and how long the layer lasts
    float attack = 0.005f, decay = 0, sustain = 1, release = 0.01f;  // seconds, except sustain (0 to 1)
};

struct SynthRecipe {
    std::string name;
    int rate = 48000;  // the device rate: a clip at it is used as it is, with no resampling at load
    float seconds = 0;        // whole length; at least the end of the last layer
    std::uint32_t seed = 1;   // the noise generator's start
    float gain = 0.8f;        // master level applied before conversion
    std::vector<SynthLayer> layers;
};

PcmData synthesize(const SynthRecipe& recipe);

// The same samples as `synthesize`, made a piece at a time, so that a sound can be made over
// several frames: frame by frame across the layers, each layer's noise started where it would
// be had the layers been made one after another.
class SynthRenderer {
public:
    explicit SynthRenderer(SynthRecipe recipe);
    std::size_t frames() const { return frames_; }
    std::size_t done() const { return done_; }
    // Writes the next frames (at most `count`) to `out`; returns how many.
    std::size_t render(std::int16_t* out, std::size_t count);

private:
    struct Voice {
        std::size_t first = 0, count = 0;
        double phase = 0, filtered = 0;
        double freq = 440, sweep = 1;  // this frame's frequency, and its factor to the next
        double lowPass = 0;             // the noise filter's coefficient
        std::uint32_t noise = 1;
    };
    SynthRecipe recipe_;
    std::vector<Voice> voices_;
    std::vector<std::size_t> active_;
    std::size_t frames_ = 0, done_ = 0;
};

// A recipe file: {"rate": 48000, "sounds": {"Shot": {"seconds": 0.3, "seed": 3, "layers": [
//   {"wave": "noise", "freq": [3000, 400], "gain": 0.7, "from": 0, "length": 0.3,
//    "attack": 0.001, "decay": 0.2, "sustain": 0, "release": 0.05}]}}}
// Throws engine::Error with the file and the JSON pointer of a bad value.
std::vector<SynthRecipe> readSynthRecipes(const nlohmann::json& doc, const std::string& file);
std::vector<SynthRecipe> readSynthRecipes(const std::string& file);

}  // namespace engine
