#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine::gpu {

// Handles are an index and a generation: a handle kept after its object was destroyed reads as
// missing (the draw is dropped) instead of reaching a GL name that now means something else.
// A zero handle is "none".
struct BufferHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const BufferHandle&) const = default;
};
struct TextureHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TextureHandle&) const = default;
};
struct PipelineHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const PipelineHandle&) const = default;
};

enum class BufferKind { Vertex, Index };  // index buffers hold 16-bit indices
enum class BufferUsage { Static, Dynamic };
enum class TextureFormat { R8, RGBA8 };

// One vertex attribute: `components` floats read from the mesh buffer (perInstance false) or the
// instance buffer (perInstance true), at `offset` bytes into each `stride`-byte record.
struct VertexAttribute {
    int location = 0;
    int components = 4;
    int offset = 0;
    int stride = 0;
    bool perInstance = false;
};

// Alpha: straight alpha, the destination's alpha accumulates. Additive: the source, scaled by its
// alpha, adds to what is there (light: sparks, flashes), the destination's alpha kept.
enum class Blend { None, Alpha, Additive };

// A shader program and the fixed state it draws with. The sources carry no `#version` line: the
// device prepends the one its context speaks (`#version 300 es` or `#version 330 core`), so one
// set of sources serves desktop GL, GLES 3 and WebGL2. Write them in GLSL ES 3.00.
struct PipelineDesc {
    std::string name;  // named in errors: "scene", "ui-rect", ...
    std::string vertexSource;
    std::string fragmentSource;
    std::vector<VertexAttribute> attributes;
    std::vector<std::string> uniforms;  // names the draw calls may set, in the order of DrawCall::uniforms
    std::string textureUniform;         // the sampler bound to DrawCall::texture, empty for none
    bool depthTest = true;
    bool depthWrite = true;
    bool cullBack = true;
    bool frontClockwise = false;  // which winding, as drawn on screen, faces the eye
    Blend blend = Blend::None;
};

// A uniform value: up to sixteen floats (a float, a vec3, a vec4 or a mat4).
struct UniformValue {
    int count = 0;
    float v[16]{};
    static UniformValue of(float f);
    static UniformValue of(const Vec3& v);
    static UniformValue of(const Vec4& v);
    static UniformValue of(const Mat4& m);
};

// A run of values in the device's uniform ring for this frame (Device::uniforms).
struct UniformSlice {
    std::uint32_t offset = 0, count = 0;
};

// One instanced draw: `indexCount` indices of the mesh, `instanceCount` times, with the instance
// attributes read from `instances` starting at record `firstInstance`. Uniforms follow the order
// of the pipeline's `uniforms` list; missing trailing ones keep their last value.
struct DrawCall {
    PipelineHandle pipeline;
    BufferHandle vertices;
    BufferHandle indices;
    BufferHandle instances;
    TextureHandle texture;
    int indexCount = 0;
    int firstIndex = 0;  // where in the index buffer the draw's indices start
    int instanceCount = 1;
    int firstInstance = 0;
    UniformSlice uniforms;
};

struct PassDesc {
    int width = 0, height = 0;  // the viewport, drawable pixels
    bool clearColor = true;
    Color color{0, 0, 0, 1};
    bool clearDepth = true;
};

struct DeviceStats {
    int drawCalls = 0;       // in the last finished frame
    int instances = 0;
    int stateChanges = 0;    // in the last finished frame: GL state and uniforms actually set
    long long totalDrawCalls = 0;
};

// The only way the engine reaches the GPU. The GL device (engine/gpu/GlDevice.*) is the real one;
// the null device keeps the same books (handles, draw counts) and draws nothing, for headless runs
// and tests. A shader that does not compile or link throws engine::Error naming the pipeline and
// the stage and carrying the driver's log.
class Device {
public:
    virtual ~Device() = default;
    virtual std::string name() const = 0;  // "null", "GL 3.3 core: llvmpipe ...", "GLES 3.0: ..."

    virtual BufferHandle createBuffer(BufferKind kind, const void* data, std::size_t bytes, BufferUsage usage) = 0;
    // Replaces the whole contents; a dynamic buffer grows as needed.
    virtual void updateBuffer(BufferHandle buffer, const void* data, std::size_t bytes) = 0;
    virtual void destroyBuffer(BufferHandle buffer) = 0;

    virtual TextureHandle createTexture(int width, int height, TextureFormat format, const void* pixels) = 0;
    // Replaces a rectangle: `pixels` points at its first texel, its rows `rowPixels` texels apart
    // (the width of a larger image it sits in, so a part of one uploads without a copy).
    virtual void updateTexture(TextureHandle texture, int x, int y, int width, int height, const void* pixels,
                               int rowPixels) = 0;
    virtual void destroyTexture(TextureHandle texture) = 0;

    virtual PipelineHandle createPipeline(const PipelineDesc& desc) = 0;
    virtual void destroyPipeline(PipelineHandle pipeline) = 0;

    // Starts a frame: the uniform ring starts over (slices handed out before are stale).
    virtual void beginFrame() = 0;
    virtual void beginPass(const PassDesc& pass) = 0;
    // Copies values into this frame's uniform ring, for any number of draws to share. The ring
    // keeps its memory from frame to frame, so a steady frame allocates nothing for its uniforms.
    UniformSlice uniforms(const UniformValue* values, std::size_t count);
    UniformSlice uniforms(std::initializer_list<UniformValue> values) { return uniforms(values.begin(), values.size()); }
    const UniformValue* uniformData(UniformSlice slice) const {
        return slice.offset + slice.count <= ring_.size() ? ring_.data() + slice.offset : nullptr;
    }
    std::size_t uniformRingCapacity() const { return ring_.capacity(); }
    virtual void draw(const DrawCall& call) = 0;
    virtual void endFrame() = 0;

    // Waits until every command so far has run (benchmarks time through it).
    virtual void finish() = 0;
    // The last drawn frame as RGBA rows, top row first; empty on the null device.
    virtual std::vector<std::uint8_t> readPixels(int width, int height) = 0;

    const DeviceStats& stats() const { return stats_; }

protected:
    void startFrame() {
        frameDraws_ = frameInstances_ = frameStateChanges_ = 0;
        ring_.clear();
    }
    DeviceStats stats_;
    int frameDraws_ = 0, frameInstances_ = 0, frameStateChanges_ = 0;
    std::vector<UniformValue> ring_;
};

std::unique_ptr<Device> makeNullDevice();

// The `#version` line and precision header for a context: ES 3 / WebGL2 or desktop core 3.3.
enum class GlDialect { Es300, Core330 };
// The GL device on the current context (made current by the platform). Throws engine::Error when
// the context cannot do what the renderer needs.
std::unique_ptr<Device> makeGlDevice(GlDialect dialect);

}  // namespace engine::gpu
