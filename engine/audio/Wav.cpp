#include "engine/audio/Wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Error.h"
#include "engine/data/FileText.h"

namespace engine {

namespace {
// Built byte by byte, lowest first, so the result does not depend on the machine's byte order or
// on alignment: 80 BB 00 00 is 48000.
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// The inverse of u32, lowest byte first.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace

namespace {
std::vector<std::uint8_t> readWavBytes(const std::string& file) {
    // A folder or a file that cannot be read says why, with its name.
    if (const std::string why = whyUnreadable(file); !why.empty()) throw Error(file, "", why);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(file, "", "cannot open the sound file");
    // One read of the whole file: a byte-at-a-time stream copy cost more than the parse. A file
    // whose size cannot be told (or that grows meanwhile) is read on in blocks.
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The extra byte makes the first read run into the end of the file, so one pass is enough: for
    // 1000 bytes it asks for 1001, gets 1000, and the stream's failed state ends the loop.
    std::size_t block = ec ? 64 * 1024 : static_cast<std::size_t>(size) + 1;
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + block);
        in.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(block));
        // Drops the part of the block that was not filled, so bytes holds only what was read.
        bytes.resize(at + static_cast<std::size_t>(in.gcount()));
        if (!in) break;
        block = 64 * 1024;
    }
    return bytes;
}

// What the parser reads from: a file's bytes in memory, or the file itself, read a chunk header
// at a time, so that checking a file does not read its samples.
struct Source {
    std::size_t size = 0;
    std::function<void(std::size_t at, std::size_t n, std::uint8_t* out)> read;  // at + n <= size
};

Source inMemory(const std::vector<std::uint8_t>& bytes) {
    // Captures the vector by reference, so bytes must outlive the Source and must not be resized
    // meanwhile.
    return {bytes.size(), [&bytes](std::size_t at, std::size_t n, std::uint8_t* out) {
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, out);
            }};
}

// The one parser: with `samples` false it checks everything but reads no sample, and the result's
// samples stay empty (its frames are given apart).
PcmData parse(const Source& src, const std::string& file, bool samples, std::size_t* frames) {
    // Never returns; the PcmData return type only lets callers write "return fail(...)".
    auto fail = [&](const std::string& m) -> PcmData { throw Error(file, "", m); };
    // Shared by the file header, the chunk headers and the format fields. Reading the format
    // overwrites the chunk header, so id and size are copied out first.
    std::uint8_t head[16];
    if (src.size < 12) return fail("not a WAV file (no RIFF/WAVE header)");
    src.read(0, 12, head);
    // The RIFF size in bytes 4 to 7 is not looked at; chunks are measured against the real size of
    // the source.
    if (std::string(head, head + 4) != "RIFF" || std::string(head + 8, head + 12) != "WAVE")
        return fail("not a WAV file (no RIFF/WAVE header)");
    PcmData out;
    bool haveFormat = false;
    std::size_t at = 12;
    // Fewer than 8 bytes at the end cannot hold a chunk header and are ignored.
    while (at + 8 <= src.size) {
        src.read(at, 8, head);
        const std::string id(head, head + 4);
        const std::uint32_t size = u32(head + 4);
        const std::size_t body = at + 8;
        const std::size_t left = src.size - body;
        // Holds for unknown chunks too, and keeps the reads below within the source. It also
        // bounds the sample buffers by the bytes present, not by what a header claims.
        if (size > left)
            return fail("truncated: the \"" + id + "\" chunk declares " + std::to_string(size) + " bytes but " +
                        std::to_string(left) + " are present");
        if (id == "fmt ") {
            if (size < 16) return fail("the format chunk is too short");
            // Only the first 16 bytes matter; a longer format chunk is accepted and its rest
            // skipped. The byte rate and block align at offsets 8 to 13 are not compared with the
            // other fields.
            src.read(body, 16, head);
            const std::uint16_t format = u16(head);
            const std::uint16_t channels = u16(head + 2);
            const std::uint32_t rate = u32(head + 4);
            const std::uint16_t bits = u16(head + 14);
            if (format != 1) return fail("not PCM (format code " + std::to_string(format) + "); only 16-bit PCM is read");
            if (bits != 16) return fail("PCM with " + std::to_string(bits) + " bits per sample; only 16-bit PCM is read");
            if (channels != 1 && channels != 2)
                return fail(std::to_string(channels) + " channels; only mono and stereo are read");
            // Outside this range a rate is a broken header, and a tiny one would make the resample to the
            // device rate allocate gigabytes.
            if (rate < kMinWavRate || rate > kMaxWavRate)
                return fail("a sample rate of " + std::to_string(rate) + " Hz; a sound runs at " +
                            std::to_string(kMinWavRate) + " to " + std::to_string(kMaxWavRate) + " Hz");
            out.channels = channels;
            out.rate = static_cast<int>(rate);
            haveFormat = true;
        } else if (id == "data") {
            // Without the format the channel count is still 0, and the remainder below would
            // divide by zero.
            if (!haveFormat) return fail("the data chunk comes before the format chunk");
            const std::size_t frameBytes = 2u * static_cast<std::size_t>(out.channels);
            // A stereo frame is 4 bytes, so 10 bytes of data would leave half a frame. Zero bytes
            // pass and give a sound of no frames.
            if (size % frameBytes != 0) return fail("truncated: the data ends inside a sample frame");
            // Set before the early return, since a caller that skips the samples has no other way
            // to learn the length.
            if (frames) *frames = size / frameBytes;
            if (!samples) return out;
            std::vector<std::uint8_t> data(size);
            src.read(body, size, data.data());
            out.samples.resize(size / 2);
            for (std::size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = static_cast<std::int16_t>(u16(&data[2 * i]));
            // The first data chunk ends the parse; whatever follows it is not examined.
            return out;
        }
        // RIFF pads chunks of odd size with one byte that the size leaves out: a 5-byte chunk
        // whose body starts at 100 is followed by a header at 106. Without this step, later ids
        // would be read one byte off.
        at = body + size + (size & 1u);
    }
    return fail(haveFormat ? "truncated: no data chunk" : "truncated: no format chunk");
}
}  // namespace

PcmData readWav(const std::string& file) {
    const std::vector<std::uint8_t> bytes = readWavBytes(file);
    return parse(inMemory(bytes), file, true, nullptr);
}

// Here file only names the source in error messages; nothing is opened.
PcmData parseWav(const std::vector<std::uint8_t>& bytes, const std::string& file) {
    return parse(inMemory(bytes), file, true, nullptr);
}

WavInfo checkWav(const std::string& file) {
    std::size_t frames = 0;
    // One descriptor for the whole check: what whyUnreadable would find is asked of it only when
    // the file is not a plain file of a size that can be read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const bool plain = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       static_cast<std::size_t>(st.st_size) <= kMaxContentFileBytes;
    if (!plain) {
        if (fd >= 0) ::close(fd);
        if (const std::string why = whyUnreadable(file); !why.empty()) throw Error(file, "", why);
        // a size that cannot be told: read it all, as readWav does
        const std::vector<std::uint8_t> bytes = readWavBytes(file);
        const PcmData header = parse(inMemory(bytes), file, false, &frames);
        return {header.rate, header.channels, frames};
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const auto size = static_cast<std::size_t>(st.st_size);
    auto readAt = [&](std::size_t at, std::size_t n, std::uint8_t* out) {
        while (n > 0) {
            const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw Error(file, "", "cannot read the sound file (did it change while read?)");
            at += static_cast<std::size_t>(got);
            out += got;
            n -= static_cast<std::size_t>(got);
        }
    };
    // The chunk headers before the samples sit in the file's first bytes: one read answers them,
    // and a header further on is read where it is.
    std::vector<std::uint8_t> head(std::min<std::size_t>(size, 4096));
    readAt(0, head.size(), head.data());
    const Source src{size, [&](std::size_t at, std::size_t n, std::uint8_t* out) {
                         if (at + n <= head.size()) std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(at), n, out);
                         else readAt(at, n, out);
                     }};
    const PcmData header = parse(src, file, false, &frames);
    return {header.rate, header.channels, frames};
}

std::vector<std::uint8_t> encodeWav(const PcmData& pcm) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Counts all that follows this field: the 44-byte header less the 8 bytes of "RIFF" and the
    // size itself. For 100 stereo frames the data is 400 bytes, this field 436 and the file 444
    // bytes.
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    // Format code 1 is PCM, the one code parse accepts.
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(pcm.channels));
    put32(out, static_cast<std::uint32_t>(pcm.rate));
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    put32(out, static_cast<std::uint32_t>(pcm.rate * pcm.channels * 2));
    put16(out, static_cast<std::uint16_t>(pcm.channels * 2));
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    // Samples take 2 bytes each, so the data size is even and needs no pad byte.
    for (std::int16_t s : pcm.samples) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

void writeWav(const std::string& file, const PcmData& pcm) {
    const auto bytes = encodeWav(pcm);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed through write, so this check reports that case
    // too.
    if (!out) throw Error(file, "", "cannot write the sound file");
}

}  // namespace engine
