// The GPU's headless twin: the same handles and draw counts as the GL device, no drawing.
#include "engine/gpu/Device.h"
#include "engine/gpu/HandlePool.h"

#include <cstring>

namespace engine::gpu {

UniformValue UniformValue::of(float f) {
    UniformValue u;
    u.count = 1;
    u.v[0] = f;
    return u;
}
UniformValue UniformValue::of(const Vec3& v) {
    UniformValue u;
    u.count = 3;
    std::memcpy(u.v, &v[0], sizeof(float) * 3);
    return u;
}
UniformValue UniformValue::of(const Vec4& v) {
    UniformValue u;
    u.count = 4;
    std::memcpy(u.v, &v[0], sizeof(float) * 4);
    return u;
}
UniformValue UniformValue::of(const Mat4& m) {
    UniformValue u;
    u.count = 16;
    std::memcpy(u.v, &m[0][0], sizeof(float) * 16);
    return u;
}

// Appends the values to the shared ring and returns a position, not a pointer, so a slice still
// holds when a later append moves the storage. With 5 values already there, 2 more give the slice
// {5, 2}. `values` must not point into the ring itself, which the insert may reallocate.
UniformSlice Device::uniforms(const UniformValue* values, std::size_t count) {
    UniformSlice s{static_cast<std::uint32_t>(ring_.size()), static_cast<std::uint32_t>(count)};
    ring_.insert(ring_.end(), values, values + count);
    return s;
}

namespace {

// Resources exist here as live slots in the pools; the stored 1 is a filler, and the id is what
// counts. The first buffer gets id 1; once destroyed, its slot comes back under generation 1 as
// 0x100001, so the old id stays unknown.
class NullDevice : public Device {
public:
    std::string name() const override { return "null"; }
    BufferHandle createBuffer(BufferKind, const void*, std::size_t, BufferUsage) override { return {buffers_.add(1)}; }
    void updateBuffer(BufferHandle, const void*, std::size_t) override {}
    void destroyBuffer(BufferHandle b) override { buffers_.remove(b.id); }
    TextureHandle createTexture(int, int, TextureFormat, const void*) override { return {textures_.add(1)}; }
    void updateTexture(TextureHandle, int, int, int, int, const void*, int) override {}
    void destroyTexture(TextureHandle t) override { textures_.remove(t.id); }
    PipelineHandle createPipeline(const PipelineDesc&) override { return {pipelines_.add(1)}; }
    void destroyPipeline(PipelineHandle p) override { pipelines_.remove(p.id); }
    void beginFrame() override { startFrame(); }
    void beginPass(const PassDesc&) override {}
    void draw(const DrawCall& call) override {
        // A missing or destroyed pipeline, or a call without instances, adds nothing to the
        // counts.
        if (!pipelines_.get(call.pipeline.id) || call.instanceCount <= 0) return;
        ++frameDraws_;
        frameInstances_ += call.instanceCount;
        ++stats_.totalDrawCalls;
    }
    void endFrame() override {
        // Draws gather in the frame counters and are published here; the running total has already
        // moved with each counted draw.
        stats_.drawCalls = frameDraws_;
        stats_.instances = frameInstances_;
        stats_.stateChanges = frameStateChanges_;
    }
    void finish() override {}
    std::vector<std::uint8_t> readPixels(int, int) override { return {}; }

private:
    HandlePool<int> buffers_, textures_, pipelines_;
};

}  // namespace

std::unique_ptr<Device> makeNullDevice() { return std::make_unique<NullDevice>(); }

}  // namespace engine::gpu
