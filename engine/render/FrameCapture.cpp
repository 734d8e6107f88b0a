/*
 * Writes a drawn frame to a stream as raw bytes and reads a file of such frames back. append and
 * readAll are mirror images: the file names no fields, so both must go through the same fields in
 * the same order, and a change to one, or to a struct it copies, needs the same change in the
 * other and makes older files unreadable.
 */
#include "engine/render/FrameCapture.h"

#include <fstream>

#include "engine/core/Error.h"

namespace engine {
namespace {
// Stored in the machine's own byte order like everything else, so a little-endian file begins with
// the bytes 32 46 43 53.
constexpr std::uint32_t kMagic = 0x53434632;  // "SCF2"

template <class T>
void put(std::ostream& out, const T& v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof(T));
}
template <class T>
void putVector(std::ostream& out, const std::vector<T>& v) {
    put(out, static_cast<std::uint32_t>(v.size()));
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}
template <class T>
void get(std::istream& in, T& v, const std::string& file) {
    if (!in.read(reinterpret_cast<char*>(&v), sizeof(T))) throw Error(file, "", "frame capture cut short");
}
template <class T>
void getVector(std::istream& in, std::vector<T>& v, const std::string& file) {
    std::uint32_t n = 0;
    get(in, n, file);
    // Checked before the resize, so a damaged count ends in an error and not in a huge allocation;
    // 16,777,216 elements is the most accepted.
    if (n > (1u << 24)) throw Error(file, "", "frame capture holds an implausible count (" + std::to_string(n) + ")");
    v.resize(n);
    if (!in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(T))))
        throw Error(file, "", "frame capture cut short");
}
}  // namespace

void FrameCapture::append(std::ostream& out) const {
    put(out, kMagic);
    put(out, width), put(out, height), put(out, screenWidth), put(out, screenHeight);
    put(out, viewProjection), put(out, sunDirection), put(out, sunColor), put(out, ambient), put(out, eye);
    put(out, sky), put(out, fogStart), put(out, fogEnd);
    // No count goes out for the array itself, only one per bucket: the reader relies on kMeshKinds
    // * 2 = 10 of them.
    for (const auto& b : buckets) putVector(out, b);
    putVector(out, shadows), putVector(out, additive), putVector(out, alpha);
    put(out, cameraRight), put(out, cameraUp), put(out, tint);
    putVector(out, ui);
}

std::vector<FrameCapture> FrameCapture::readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(file, "", "cannot read the frame capture");
    std::vector<FrameCapture> frames;
    std::uint32_t magic = 0;
    // The end of the file is expected only here, between frames; inside a frame it throws.
    while (in.read(reinterpret_cast<char*>(&magic), sizeof magic)) {
        if (magic != kMagic) throw Error(file, "frame " + std::to_string(frames.size()), "not a frame capture");
        FrameCapture c;
        get(in, c.width, file), get(in, c.height, file), get(in, c.screenWidth, file), get(in, c.screenHeight, file);
        get(in, c.viewProjection, file), get(in, c.sunDirection, file), get(in, c.sunColor, file);
        get(in, c.ambient, file), get(in, c.eye, file), get(in, c.sky, file), get(in, c.fogStart, file);
        get(in, c.fogEnd, file);
        for (auto& b : c.buckets) getVector(in, b, file);
        getVector(in, c.shadows, file), getVector(in, c.additive, file), getVector(in, c.alpha, file);
        get(in, c.cameraRight, file), get(in, c.cameraUp, file), get(in, c.tint, file);
        getVector(in, c.ui, file);
        frames.push_back(std::move(c));
    }
    if (frames.empty()) throw Error(file, "", "the frame capture holds no frame");
    return frames;
}

}  // namespace engine
