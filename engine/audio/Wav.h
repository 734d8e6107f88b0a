#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// 16-bit PCM samples, interleaved when there are two channels.
struct PcmData {
    int rate = 0;      // frames per second
    int channels = 0;  // 1 or 2
    std::vector<std::int16_t> samples;
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// The sample rates a WAV file may declare; anything else is a load error naming the file.
inline constexpr std::uint32_t kMinWavRate = 8'000;
inline constexpr std::uint32_t kMaxWavRate = 192'000;

// Reads a RIFF/WAVE file of 16-bit PCM, mono or stereo. Anything else (compressed or float data,
// other sample sizes, a file cut short) throws engine::Error naming `file`.
PcmData readWav(const std::string& file);
PcmData parseWav(const std::vector<std::uint8_t>& bytes, const std::string& file);
// What readWav would find, and the same errors, without keeping the samples.
struct WavInfo {
    int rate = 0, channels = 0;
    std::size_t frames = 0;
};
WavInfo checkWav(const std::string& file);

// The canonical 44-byte-header form, little-endian; the same samples give the same bytes.
std::vector<std::uint8_t> encodeWav(const PcmData& pcm);
void writeWav(const std::string& file, const PcmData& pcm);

}  // namespace engine
