#pragma once
#include <algorithm>
#include <vector>

#include "engine/gpu/Device.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/Meshes.h"
#include "engine/render/Shaders.h"
#include "engine/render/UiBatches.h"

namespace engine {

// The effects' pipelines, shared by the renderer and the bare renderer in bench/ so the two draw
// them alike. Both read the scene's depth and leave it as it is: they lie on or among what is drawn.
// The scene's uniforms, in the order of the scene pipeline's list.
inline constexpr const char* kSceneUniforms[] = {"uViewProjection", "uSunDirection", "uSunColor", "uAmbient",
                                                 "uEye",            "uFog",          "uFogRange", "uTint"};

// The primitives' pipeline: positions and normals from the mesh, a model matrix and a colour per
// instance. Without fog its fragments only copy the flat colour; with it they work out the fog.
inline gpu::PipelineDesc scenePipelineDesc(bool blended, bool fog) {
    gpu::PipelineDesc d;
    d.name = std::string(blended ? "scene-transparent" : "scene") + (fog ? "-fog" : "");
    d.vertexSource = shaders::kSceneVertex;
    d.fragmentSource = fog ? shaders::kSceneFogFragment : shaders::kSceneFragment;
    const int stride = sizeof(SceneInstance), mesh = 6 * sizeof(float);
    d.attributes = {{0, 3, 0, mesh, false},       {1, 4, 0, stride, true},  {2, 4, 16, stride, true},
                    {3, 4, 32, stride, true},     {4, 4, 48, stride, true}, {5, 4, 64, stride, true},
                    {6, 3, 12, mesh, false}};
    d.uniforms.assign(std::begin(kSceneUniforms), std::end(kSceneUniforms));
    // The meshes wind counter-clockwise seen from outside in the engine's left-handed space; the
    // view's z flip into GL's space mirrors that, so on screen the outside faces wind clockwise.
    d.cullBack = true;
    d.frontClockwise = true;
    if (blended) {
        d.depthWrite = false;
        d.blend = gpu::Blend::Alpha;
    }
    return d;
}

// Whether any of these instances of a mesh reaches as far from the eye as the fog starts: only
// then does their draw need the fog's fragment shader (nearer, fog adds nothing).
inline bool reachesFog(const std::vector<SceneInstance>& instances, PrimitiveMesh mesh, const Vec3& eye, float fogStart) {
    const float radius = primitiveRadius(mesh);
    for (const SceneInstance& i : instances) {
        const float scale = std::max({glm::length(Vec3(i.model[0])), glm::length(Vec3(i.model[1])),
                                      glm::length(Vec3(i.model[2]))});
        if (glm::length(Vec3(i.model[3]) - eye) + radius * scale >= fogStart) return true;
    }
    return false;
}

// The UI's pipeline for one mode: no depth, no culling, blended over the scene.
inline gpu::PipelineDesc uiPipelineDesc(UiMode mode) {
    gpu::PipelineDesc d;
    d.name = mode == UiMode::Glyph ? "ui-glyph" : mode == UiMode::Shape ? "ui-shape" : mode == UiMode::Solid ? "ui-solid" : "ui-opaque";
    d.vertexSource = shaders::kUiVertex;
    d.fragmentSource = mode == UiMode::Glyph   ? shaders::kUiGlyphFragment
                       : mode == UiMode::Shape ? shaders::kUiShapeFragment
                                               : shaders::kUiSolidFragment;
    const int us = sizeof(UiVertex);
    d.attributes = {{0, 2, 0, us, false}, {1, 2, 8, us, false}, {2, 4, 16, us, false}, {3, 4, 32, us, false}};
    d.uniforms = {"uScreen"};
    if (mode == UiMode::Glyph) d.textureUniform = "uAtlas";
    d.depthTest = false;
    d.depthWrite = false;
    d.cullBack = false;
    d.blend = mode == UiMode::Opaque ? gpu::Blend::None : gpu::Blend::Alpha;
    return d;
}

// The veil's colour and amount for what adds light: black, so it only dims.
inline Vec4 additiveTint(const Vec4& tint) { return Vec4(0, 0, 0, tint.w); }

inline gpu::PipelineDesc shadowPipelineDesc() {
    gpu::PipelineDesc d;
    d.name = "shadow";
    d.vertexSource = shaders::kShadowVertex;
    d.fragmentSource = shaders::kSoftSpotFragment;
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
    d.fragmentSource = shaders::kSoftSpotFragment;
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
