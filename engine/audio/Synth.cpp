#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Error.h"
#include "engine/data/FileText.h"
#include "engine/data/JsonText.h"

namespace engine {

namespace {

// Level of a layer t seconds after its start: up to 1 over attack, down to sustain over decay,
// then held. With attack 0.1, decay 0.2 and sustain 0.5, t = 0.2 is halfway down the decay and
// gives 1 - 0.5 * 0.5 = 0.75. A stage of zero length is skipped, which also avoids dividing by
// zero.
float envelope(const SynthLayer& l, float t) {
    if (t < 0 || t >= l.length) return 0;
    float level = l.sustain;
    if (l.attack > 0 && t < l.attack) level = t / l.attack;
    else if (l.decay > 0 && t < l.attack + l.decay) level = 1 + (l.sustain - 1) * ((t - l.attack) / l.decay);
    const float untilEnd = l.length - t;
    // Release multiplies whatever level the other stages gave, so a layer shorter than its attack
    // or decay still fades to zero. With length 1, release 0.1 and a level of 0.5, t = 0.95 gives
    // 0.25.
    if (l.release > 0 && untilEnd < l.release) level *= untilEnd / l.release;
    return level;
}

std::uint32_t nextNoise(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float noiseValue(std::uint32_t state) { return static_cast<float>(state) / 2147483648.0f - 1.0f; }

std::size_t framesOf(double seconds, int rate) {
    return static_cast<std::size_t>(std::lround(seconds * rate));
}

}  // namespace

SynthRenderer::SynthRenderer(SynthRecipe recipe) : recipe_(std::move(recipe)) {
    const SynthRecipe& r = recipe_;
    frames_ = framesOf(static_cast<double>(r.seconds), r.rate);
    // One generator runs through the noise layers in their order: a layer starts from the state
    // the ones before it left, each of which draws once per frame it lasts.
    std::uint32_t noise = r.seed ? r.seed : 1u;
    std::size_t lastNoise = r.layers.size();
    for (std::size_t li = 0; li < r.layers.size(); ++li)
        if (r.layers[li].wave == SynthLayer::Wave::Noise) lastNoise = li;
    for (std::size_t li = 0; li < r.layers.size(); ++li) {
        const SynthLayer& l = r.layers[li];
        Voice v;
        v.first = framesOf(static_cast<double>(l.from), r.rate);
        const std::size_t count = framesOf(static_cast<double>(l.length), r.rate);
        v.count = v.first >= frames_ ? 0 : std::min(count, frames_ - v.first);
        v.noise = noise;
        v.freq = l.freqFrom;
        if (l.length > 0)
            v.sweep = std::pow(static_cast<double>(l.freqTo) / l.freqFrom, 1.0 / (static_cast<double>(l.length) * r.rate));
        if (l.wave == SynthLayer::Wave::Noise && li < lastNoise)  // only a later noise layer needs it
            for (std::size_t i = 0; i < v.count; ++i) (void)nextNoise(noise);
        voices_.push_back(v);
    }
}

std::size_t SynthRenderer::render(std::int16_t* out, std::size_t count) {
    const SynthRecipe& r = recipe_;
    const std::size_t n = std::min(count, frames_ - done_);
    // Only the layers that sound in this piece are visited for each of its frames (a tune has many
    // short notes), in their order, so the sum is added up as `synthesize` always did.
    active_.clear();
    for (std::size_t li = 0; li < voices_.size(); ++li)
        if (voices_[li].count > 0 && voices_[li].first < done_ + n && voices_[li].first + voices_[li].count > done_)
            active_.push_back(li);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t frame = done_ + k;
        double mix = 0.0;
        for (const std::size_t li : active_) {
            Voice& vs = voices_[li];
            if (frame < vs.first || frame - vs.first >= vs.count) continue;
            const SynthLayer& l = r.layers[li];
            const std::size_t i = frame - vs.first;
            const double t = static_cast<double>(i) / r.rate;
            // The exponential sweep a factor a frame: a power for every sample was most of the cost.
            const double freq = vs.freq;
            vs.freq *= vs.sweep;
            double v = 0;
            if (l.wave == SynthLayer::Wave::Noise) {
                // One-pole low-pass: the cutoff gives the noise its colour (hiss to rumble).
                // The cutoff's coefficient moves with the sweep, slowly: it is worked out again
                // every 32 frames, an exponential a sample being the other half of the cost.
                if (i % 32 == 0) vs.lowPass = 1 - std::exp(-2 * std::numbers::pi * freq / r.rate);
                vs.filtered += vs.lowPass * (noiseValue(nextNoise(vs.noise)) - vs.filtered);
                v = vs.filtered;
            } else {
                vs.phase += freq / r.rate;
                vs.phase -= std::floor(vs.phase);
                switch (l.wave) {
                    case SynthLayer::Wave::Sine: v = std::sin(2 * std::numbers::pi * vs.phase); break;
                    case SynthLayer::Wave::Square: v = vs.phase < 0.5 ? 1 : -1; break;
                    case SynthLayer::Wave::Triangle: v = 4 * std::abs(vs.phase - 0.5) - 1; break;
                    case SynthLayer::Wave::Saw: v = 2 * vs.phase - 1; break;
                    case SynthLayer::Wave::Noise: break;
                }
            }
            mix += v * l.gain * envelope(l, static_cast<float>(t));
        }
        const double s = std::clamp(mix * r.gain, -1.0, 1.0);
        out[k] = static_cast<std::int16_t>(std::lround(s * 32767));
    }
    done_ += n;
    return n;
}

PcmData synthesize(const SynthRecipe& r) {
    PcmData out;
    out.rate = r.rate;
    out.channels = 1;
    SynthRenderer renderer(r);
    out.samples.resize(renderer.frames());
    // In pieces, so that each frame visits only the layers near it.
    for (std::size_t at = 0; at < out.samples.size();) at += renderer.render(out.samples.data() + at, 4096);
    return out;
}

std::vector<SynthRecipe> readSynthRecipes(const nlohmann::json& doc, const std::string& file) {
    using nlohmann::json;
    auto fail = [&](const std::string& at, const std::string& m) { throw Error(file, at, m); };
    auto number = [&](const json& o, const char* key, float fallback, const std::string& at, float lo, float hi) {
        if (!o.contains(key)) return fallback;
        const json& v = o[key];
        if (!v.is_number()) fail(at + "/" + key, "expected a number");
        const float f = v.get<float>();
        if (f < lo || f > hi) fail(at + "/" + key, "out of range: " + v.dump() + " is not within " + json(lo).dump() + " to " + json(hi).dump());
        return f;
    };
    if (!doc.is_object() || !doc.contains("sounds") || !doc["sounds"].is_object())
        fail("", "a recipe file is {\"rate\": 48000, \"sounds\": {\"Name\": {...}}}");
    for (auto& [key, value] : doc.items())
        if (key != "rate" && key != "sounds") fail("/" + key, "unknown key");
    const int rate = static_cast<int>(number(doc, "rate", 48000, "", 8000, 192000));
    std::vector<SynthRecipe> out;
    for (auto& [name, s] : doc["sounds"].items()) {
        const std::string at = "/sounds/" + name;
        // The name becomes the WAV's file name in the output folder: a path would write outside it.
        if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
            fail(at, "the sound's name \"" + name + "\" is not a plain file name (it names the WAV file: no / or \\, not . or ..)");
        if (!s.is_object()) fail(at, "expected an object");
        for (auto& [key, value] : s.items())
            if (key != "seconds" && key != "seed" && key != "gain" && key != "layers") fail(at + "/" + key, "unknown key");
        SynthRecipe r;
        r.name = name;
        r.rate = rate;
        if (!s.contains("seconds")) fail(at + "/seconds", "every sound needs its length in seconds");
        r.seconds = number(s, "seconds", 0, at, 0.001f, 30);
        r.seed = static_cast<std::uint32_t>(number(s, "seed", 1, at, 1, 1e9f));
        r.gain = number(s, "gain", 0.8f, at, 0, 1);
        if (!s.contains("layers") || !s["layers"].is_array()) fail(at + "/layers", "expected a list of layers");
        for (std::size_t i = 0; i < s["layers"].size(); ++i) {
            const json& l = s["layers"][i];
            const std::string la = at + "/layers/" + std::to_string(i);
            if (!l.is_object()) fail(la, "expected an object");
            SynthLayer layer;
            static const std::pair<const char*, SynthLayer::Wave> waves[] = {{"sine", SynthLayer::Wave::Sine},
                                                                            {"square", SynthLayer::Wave::Square},
                                                                            {"triangle", SynthLayer::Wave::Triangle},
                                                                            {"saw", SynthLayer::Wave::Saw},
                                                                            {"noise", SynthLayer::Wave::Noise}};
            // Compared as text only: a wave of another kind is a bad value of this file, like a name
            // of no wave.
            const bool named = l.contains("wave") && l["wave"].is_string();
            bool known = false;
            for (auto& [wname, w] : waves)
                if (named && l["wave"] == wname) {
                    layer.wave = w;
                    known = true;
                }
            if (!known) fail(la + "/wave", "expected sine, square, triangle, saw or noise");
            if (l.contains("freq")) {
                const json& f = l["freq"];
                if (f.is_number()) {
                    layer.freqFrom = layer.freqTo = f.get<float>();
                } else if (f.is_array() && f.size() == 2 && f[0].is_number() && f[1].is_number()) {
                    layer.freqFrom = f[0].get<float>();
                    layer.freqTo = f[1].get<float>();
                } else {
                    fail(la + "/freq", "expected a frequency in Hz or [from, to]");
                }
                if (layer.freqFrom < 1 || layer.freqTo < 1 || layer.freqFrom > rate / 2.0f || layer.freqTo > rate / 2.0f)
                    fail(la + "/freq", "out of range: frequencies run from 1 Hz to half the rate");
            }
            for (auto& [key, value] : l.items())
                if (key != "wave" && key != "freq" && key != "gain" && key != "from" && key != "length" && key != "attack" &&
                    key != "decay" && key != "sustain" && key != "release")
                    fail(la + "/" + key, "unknown key");
            layer.gain = number(l, "gain", 1, la, 0, 1);
            layer.from = number(l, "from", 0, la, 0, r.seconds);
            layer.length = number(l, "length", r.seconds - layer.from, la, 0, r.seconds - layer.from + 1e-6f);
            layer.attack = number(l, "attack", layer.attack, la, 0, 30);
            layer.decay = number(l, "decay", layer.decay, la, 0, 30);
            layer.sustain = number(l, "sustain", layer.sustain, la, 0, 1);
            layer.release = number(l, "release", layer.release, la, 0, 30);
            r.layers.push_back(layer);
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<SynthRecipe> readSynthRecipes(const std::string& file) {
    // Read as every content file is, so that a number too large for a double or a key given twice
    // is an error naming its place, like malformed JSON.
    return readSynthRecipes(parseJsonText(readFileText(file), file), file);
}

}  // namespace engine
