/*
 * Turns elapsed seconds into whole mixer frames, gathers them in memory as 16-bit samples, and
 * encodes and writes them once, at close.
 */
#include "engine/audio/WavSink.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Wav.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"

namespace engine {

WavSinkAudioDevice::~WavSinkAudioDevice() {
    // An exception leaving a destructor would end the program, so a failed write is only logged
    // here.
    try {
        close();
    } catch (const Error& e) {
        Log::error(e.what());
    }
}

void WavSinkAudioDevice::advance(double seconds) {
    // The fraction of a frame carries over to the next call: 0.5 owed plus 800.25 mixes 800 frames
    // and keeps 0.75.
    owed_ += seconds * rate();
    const double whole = std::floor(owed_);
    if (whole <= 0) return;
    owed_ -= whole;
    auto frames = static_cast<std::size_t>(whole);
    constexpr std::size_t kChunk = 4096;
    scratch_.resize(2 * kChunk);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kChunk);
        mixer_.mix(scratch_.data(), n);
        for (std::size_t i = 0; i < 2 * n; ++i)
            samples_.push_back(static_cast<std::int16_t>(std::lround(std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f)));
        frames -= n;
    }
}

void WavSinkAudioDevice::close() {
    if (closed_) return;
    // Set before the write, so that after a failed one the destructor does not try again.
    closed_ = true;
    PcmData pcm;
    pcm.rate = rate();
    pcm.channels = 2;
    pcm.samples = std::move(samples_);
    const auto bytes = encodeWav(pcm);
    OutputFile::write(file_, "the sound", {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace engine
