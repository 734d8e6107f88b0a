#pragma once
#include "engine/gpu/Device.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/Shaders.h"

namespace engine {

// The effects' pipelines, shared by the renderer and the bare renderer in bench/ so the two draw
// them alike. Both read the scene's depth and leave it as it is: they lie on or among what is drawn.
// The scene's uniforms, in the order of the scene pipeline's list.
inline constexpr const char* kSceneUniforms[] = {"uViewProjection", "uSunDirection", "uSunColor", "uAmbient",
                                                 "uEye",            "uFog",          "uFogRange", "uTint"};

// The veil's colour and amount for what adds light: black, so it only dims.
inline Vec4 additiveTint(const Vec4& tint) { return Vec4(0, 0, 0, tint.w); }

inline gpu::PipelineDesc shadowPipelineDesc() {
    gpu::PipelineDesc d;
    d.name = "shadow";
    d.vertexSource = shaders::kShadowVertex;
    d.fragmentSource = shaders::kShadowFragment;
    const int stride = sizeof(ShadowInstance);
    d.attributes = {{0, 3, 0, sizeof(Vec3), false}, {1, 4, 0, stride, true}, {2, 4, 16, stride, true}};
    d.uniforms = {"uViewProjection", "uTint"};
    d.depthWrite = false;
    d.cullBack = false;
    d.blend = gpu::Blend::Alpha;
    return d;
}

inline gpu::PipelineDesc particlePipelineDesc(bool additive) {
    gpu::PipelineDesc d;
    d.name = additive ? "particles-additive" : "particles-alpha";
    d.vertexSource = shaders::kParticleVertex;
    d.fragmentSource = shaders::kParticleFragment;
    const int stride = sizeof(ParticleInstance);
    d.attributes = {{0, 3, 0, sizeof(Vec3), false}, {1, 4, 0, stride, true}, {2, 4, 16, stride, true},
                    {3, 4, 32, stride, true}};
    d.uniforms = {"uViewProjection", "uCameraRight", "uCameraUp", "uEye", "uTint"};
    d.depthWrite = false;
    d.cullBack = false;
    d.blend = additive ? gpu::Blend::Additive : gpu::Blend::Alpha;
    return d;
}

// A quad's corners, x and y from -1 to 1, and its two triangles.
inline constexpr float kQuadCorners[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
inline constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace engine
