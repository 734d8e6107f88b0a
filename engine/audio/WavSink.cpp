/*
 * Records the mix in memory as game time passes and writes it out once, at close. advance turns
 * seconds into whole frames and collects the samples; close hands them to writeWav.
 */
#include "engine/audio/WavSink.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/Wav.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace engine {

WavSinkAudioDevice::~WavSinkAudioDevice() {
    try {
        close();
    } catch (const Error& e) {
        // An exception must not leave a destructor, so the failure is only logged; call close to
        // get it thrown.
        Log::error(e.what());
    }
}

void WavSinkAudioDevice::advance(double seconds) {
    owed_ += seconds * rate();
    const double whole = std::floor(owed_);
    if (whole <= 0) return;
    // Keeps the fraction: at 48000, 1/144 s is 333.33 frames, and dropping the 0.33 each time
    // would shorten the recording.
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
    // Set before writing, so the destructor does not retry after a failure with the samples
    // already moved away.
    closed_ = true;
    PcmData pcm;
    pcm.rate = rate();
    pcm.channels = 2;
    pcm.samples = std::move(samples_);
    const std::string partial = file_ + ".partial";
    try {
        writeWav(partial, pcm);
        std::error_code ec;
        std::filesystem::rename(partial, file_, ec);
        if (ec) throw Error(file_, "", "cannot write the sound: " + ec.message());
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
}

}  // namespace engine
