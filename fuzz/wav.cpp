// A WAV file on arbitrary bytes: parsed, and when it parses, resampled to the device rate as a
// clip. A load error naming the file is the expected answer; a crash, a huge allocation (the run's
// memory limit) or a sanitizer report is a finding.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Wav.h"
#include "engine/core/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const engine::PcmData pcm = engine::parseWav(bytes, "Sounds/Fuzz.wav");
        const engine::AudioClip clip("Sounds/Fuzz.wav", pcm);
        (void)clip.length();
        if (engine::encodeWav(pcm).size() > bytes.size() + 44) __builtin_trap();  // samples from nowhere
    } catch (const engine::Error& e) {
        if (e.file() != "Sounds/Fuzz.wav") __builtin_trap();
    }
    return 0;
}
