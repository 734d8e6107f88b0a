// The least the game's frames can cost: the frames a run of the game captured (--render-capture)
// drawn again, in order, with the same meshes and the same shaders (shadows and particles too),
// instanced, through the same GPU
// device, with no engine, scene or UI walk behind them. bench/render.sh sets the game's frame
// times beside these.
//
//     bare_render CAPTURE [TIMES]   prints: median ms per frame (the first ten left out), draw calls
//                                   per frame; TIMES gets every frame's ms and draw calls, one line
//                                   each, as the game's --frame-times writes them
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/gpu/Device.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/Meshes.h"
#include "engine/render/Pipelines.h"
#include "engine/render/Shaders.h"

using namespace engine;

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int run(const std::string& file, const std::string& timesFile) {
    const std::vector<FrameCapture> captured = FrameCapture::readAll(file);
    SdlPlatformOptions po;
    po.window = {captured.front().width, captured.front().height};
    po.offscreen = true;
    SdlPlatform platform(po);
    gpu::Device& d = *platform.gpu();

    // By blend (opaque, blended) and fog (without, with), chosen per draw as the game chooses.
    gpu::PipelineHandle scenePipelines[2][2];
    for (int blended = 0; blended < 2; ++blended)
        for (int fog = 0; fog < 2; ++fog) scenePipelines[blended][fog] = d.createPipeline(scenePipelineDesc(blended, fog));
    gpu::PipelineHandle uiPipelines[kUiModes];
    for (int mode = 0; mode < kUiModes; ++mode) uiPipelines[mode] = d.createPipeline(uiPipelineDesc(static_cast<UiMode>(mode)));

    gpu::BufferHandle vertices[FrameCapture::kMeshKinds], indices[FrameCapture::kMeshKinds];
    int indexCount[FrameCapture::kMeshKinds];
    for (int k = 0; k < FrameCapture::kMeshKinds; ++k) {
        const MeshData m = buildPrimitive(static_cast<PrimitiveMesh>(k));
        const std::vector<float> interleaved = m.interleaved();
        vertices[k] = d.createBuffer(gpu::BufferKind::Vertex, interleaved.data(), interleaved.size() * sizeof(float),
                                     gpu::BufferUsage::Static);
        indices[k] = d.createBuffer(gpu::BufferKind::Index, m.indices.data(), m.indices.size() * sizeof(std::uint16_t),
                                    gpu::BufferUsage::Static);
        indexCount[k] = static_cast<int>(m.indices.size());
    }
    const auto instances = d.createBuffer(gpu::BufferKind::Vertex, nullptr, 0, gpu::BufferUsage::Dynamic);
    const auto shadowPipeline = d.createPipeline(shadowPipelineDesc());
    const auto additivePipeline = d.createPipeline(particlePipelineDesc(true));
    const auto alphaPipeline = d.createPipeline(particlePipelineDesc(false));
    const auto effectQuad = d.createBuffer(gpu::BufferKind::Vertex, kQuadCorners, sizeof kQuadCorners, gpu::BufferUsage::Static);
    const auto effectQuadIndices = d.createBuffer(gpu::BufferKind::Index, kQuadIndices, sizeof kQuadIndices, gpu::BufferUsage::Static);
    const auto shadowInstances = d.createBuffer(gpu::BufferKind::Vertex, nullptr, 0, gpu::BufferUsage::Dynamic);
    const auto particleInstances = d.createBuffer(gpu::BufferKind::Vertex, nullptr, 0, gpu::BufferUsage::Dynamic);
    std::vector<ParticleInstance> particles;
    std::size_t maxQuads = 0;
    for (const auto& c : captured) maxQuads = std::max(maxQuads, c.ui.size() / 4);
    maxQuads = std::min<std::size_t>(maxQuads, 16000);  // 16-bit indices, as the game's UI batches
    std::vector<std::uint16_t> quadIndices;
    for (std::size_t q = 0; q < maxQuads; ++q) {
        const auto b = static_cast<std::uint16_t>(q * 4);
        quadIndices.insert(quadIndices.end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2), b, std::uint16_t(b + 2),
                                               std::uint16_t(b + 3)});
    }
    const auto uiIndices = d.createBuffer(gpu::BufferKind::Index, quadIndices.data(),
                                          quadIndices.size() * sizeof(std::uint16_t), gpu::BufferUsage::Static);
    const auto uiVertices = d.createBuffer(gpu::BufferKind::Vertex, nullptr, 0, gpu::BufferUsage::Dynamic);
    // Coverage the size of the game's glyph atlas: what is sampled costs the same whatever it holds.
    const std::vector<std::uint8_t> coverage(1024 * 1024, 255);
    const auto atlas = d.createTexture(1024, 1024, gpu::TextureFormat::R8, coverage.data());

    std::vector<double> times;
    std::vector<int> drawCalls;
    std::vector<SceneInstance> packed;
    // Each frame's UI in runs of one mode, as the game draws it (worked out before the timing).
    UiBatcher batcher;
    std::vector<std::vector<UiVertex>> uiSorted(captured.size());
    std::vector<std::vector<UiBatch>> uiBatches(captured.size());
    for (std::size_t f = 0; f < captured.size(); ++f) {
        uiSorted[f].assign(captured[f].ui.begin(),
                           captured[f].ui.begin() + static_cast<std::ptrdiff_t>(std::min(captured[f].ui.size() / 4, maxQuads) * 4));
        uiBatches[f] = batcher.batch(uiSorted[f]);
    }
    // Twice: the first pass untimed, so that no frame pays for the rasterizer compiling a pipeline's
    // first draw (the game does that at load); the second timed.
    for (int round = 0; round < 2; ++round)
    for (std::size_t f = 0; f < captured.size(); ++f) {
        const FrameCapture& c = captured[f];
        // Packed as the game packs them: one upload, then one draw per mesh kind and blend.
        packed.clear();
        int first[FrameCapture::kMeshKinds * 2];
        for (std::size_t b = 0; b < c.buckets.size(); ++b) {
            first[b] = static_cast<int>(packed.size());
            packed.insert(packed.end(), c.buckets[b].begin(), c.buckets[b].end());
        }
        const int quads = static_cast<int>(std::min(c.ui.size() / 4, maxQuads));
        const double start = now();
        d.beginFrame();
        const gpu::UniformSlice uniforms = d.uniforms({
            gpu::UniformValue::of(c.viewProjection), gpu::UniformValue::of(c.sunDirection),
            gpu::UniformValue::of(c.sunColor),       gpu::UniformValue::of(c.ambient),
            gpu::UniformValue::of(c.eye),            gpu::UniformValue::of(Vec4(c.sky.r, c.sky.g, c.sky.b, 1)),
            gpu::UniformValue::of(Vec3(c.fogStart, c.fogEnd, 1 / std::max(c.fogEnd - c.fogStart, 0.001f))), gpu::UniformValue::of(c.tint)});
        gpu::PassDesc pass;
        pass.width = c.width;
        pass.height = c.height;
        pass.color = {c.sky.r + (c.tint.x - c.sky.r) * c.tint.w, c.sky.g + (c.tint.y - c.sky.g) * c.tint.w,
                      c.sky.b + (c.tint.z - c.sky.b) * c.tint.w, c.sky.a};
        d.beginPass(pass);
        // The game uploads its instances and UI vertices every frame; so does this.
        if (!packed.empty()) d.updateBuffer(instances, packed.data(), packed.size() * sizeof(SceneInstance));
        for (int blend = 0; blend < 2; ++blend) {
            if (blend == 1 && !c.shadows.empty()) {
                d.updateBuffer(shadowInstances, c.shadows.data(), c.shadows.size() * sizeof(ShadowInstance));
                gpu::DrawCall call;
                call.pipeline = shadowPipeline;
                call.vertices = effectQuad;
                call.indices = effectQuadIndices;
                call.indexCount = 6;
                call.instances = shadowInstances;
                call.instanceCount = static_cast<int>(c.shadows.size());
                call.uniforms = d.uniforms({gpu::UniformValue::of(c.viewProjection), gpu::UniformValue::of(c.tint)});
                d.draw(call);
            }
            for (int k = 0; k < FrameCapture::kMeshKinds; ++k) {
                const std::size_t b = static_cast<std::size_t>(k * 2 + blend);
                if (c.buckets[b].empty()) continue;
                gpu::DrawCall call;
                call.pipeline = scenePipelines[blend][reachesFog(c.buckets[b], static_cast<PrimitiveMesh>(k), c.eye, c.fogStart) ? 1 : 0];
                call.vertices = vertices[k];
                call.indices = indices[k];
                call.indexCount = indexCount[k];
                call.instances = instances;
                call.firstInstance = first[b];
                call.instanceCount = static_cast<int>(c.buckets[b].size());
                call.uniforms = uniforms;
                d.draw(call);
            }
        }
        if (!c.additive.empty() || !c.alpha.empty()) {
            particles.assign(c.alpha.begin(), c.alpha.end());
            particles.insert(particles.end(), c.additive.begin(), c.additive.end());
            d.updateBuffer(particleInstances, particles.data(), particles.size() * sizeof(ParticleInstance));
            gpu::DrawCall call;
            call.vertices = effectQuad;
            call.indices = effectQuadIndices;
            call.indexCount = 6;
            call.instances = particleInstances;
            auto effectUniforms = [&](const Vec4& tint) {
                return d.uniforms({gpu::UniformValue::of(c.viewProjection), gpu::UniformValue::of(c.cameraRight),
                                   gpu::UniformValue::of(c.cameraUp), gpu::UniformValue::of(c.eye),
                                   gpu::UniformValue::of(tint)});
            };
            if (!c.alpha.empty()) {
                call.pipeline = alphaPipeline;
                call.instanceCount = static_cast<int>(c.alpha.size());
                call.uniforms = effectUniforms(c.tint);
                d.draw(call);
            }
            if (!c.additive.empty()) {
                call.uniforms = effectUniforms(additiveTint(c.tint));
                call.pipeline = additivePipeline;
                call.firstInstance = static_cast<int>(c.alpha.size());
                call.instanceCount = static_cast<int>(c.additive.size());
                d.draw(call);
            }
        }
        if (quads > 0) {
            d.updateBuffer(uiVertices, uiSorted[f].data(), static_cast<std::size_t>(quads) * 4 * sizeof(UiVertex));
            const gpu::UniformSlice screen = d.uniforms({gpu::UniformValue::of(
                Vec4(static_cast<float>(c.screenWidth), static_cast<float>(c.screenHeight), 0, 0))});
            for (const UiBatch& b : uiBatches[f]) {
                gpu::DrawCall call;
                call.pipeline = uiPipelines[static_cast<int>(b.mode)];
                call.vertices = uiVertices;
                call.indices = uiIndices;
                call.firstIndex = b.firstQuad * 6;
                call.indexCount = b.quads * 6;
                call.texture = atlas;
                call.uniforms = screen;
                d.draw(call);
            }
        }
        d.endFrame();
        d.finish();
        if (round == 0) continue;
        times.push_back((now() - start) * 1000);
        drawCalls.push_back(d.stats().drawCalls);
    }
    if (!timesFile.empty()) {
        std::ofstream out(timesFile);
        for (std::size_t i = 0; i < times.size(); ++i) out << times[i] << ' ' << drawCalls[i] << '\n';
        if (!out) throw Error("cannot write the frame times to " + timesFile);
    }
    // The first frames compile shaders' variants and fill caches: leave them out, as render.sh does for the game.
    const std::size_t skip = std::min<std::size_t>(10, times.size() / 2);
    std::vector<double> kept(times.begin() + static_cast<std::ptrdiff_t>(skip), times.end());
    std::vector<int> calls(drawCalls.begin() + static_cast<std::ptrdiff_t>(skip), drawCalls.end());
    std::sort(kept.begin(), kept.end());
    std::sort(calls.begin(), calls.end());
    std::printf("%.4f %d\n", kept.empty() ? 0.0 : kept[kept.size() / 2], calls.empty() ? 0 : calls[calls.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CAPTURE [TIMES]\n", argv[0]);
        return 2;
    }
    try {
        return run(argv[1], argc > 2 ? argv[2] : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bare_render: %s\n", e.what());
        return 1;
    }
}
