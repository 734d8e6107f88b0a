#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// What the scene pass hands the GPU per instance, and what the UI pass hands it per vertex.
struct SceneInstance {
    Mat4 model;
    Color color;
};
static_assert(sizeof(SceneInstance) == 80);

// A particle: where, half its size, its colour, and its velocity times the effect's stretch.
struct ParticleInstance {
    Vec4 positionSize;
    Color color;
    Vec4 stretch;
};
static_assert(sizeof(ParticleInstance) == 48);

// A blob shadow: its middle on the floor, its radius, its colour.
struct ShadowInstance {
    Vec4 centerRadius;
    Color color;
};
static_assert(sizeof(ShadowInstance) == 32);

struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
    float halfW, halfH, radius, mode;
};

// A drawn frame as the GPU saw it: the scene's uniforms, each mesh kind's instances (opaque and
// blended), the shadows and particles, and the UI's vertices. The bare renderer in bench/ replays it with the same meshes and
// shaders, so the game's frame can be set beside the least a frame of that content can cost.
struct FrameCapture {
    static constexpr int kMeshKinds = 5;
    int width = 0, height = 0;          // the drawable
    int screenWidth = 0, screenHeight = 0;
    Mat4 viewProjection{1};
    Vec3 sunDirection{0, 1, 0}, sunColor{0}, ambient{0}, eye{0};
    Color sky;
    float fogStart = 0, fogEnd = 1;
    std::array<std::vector<SceneInstance>, kMeshKinds * 2> buckets;  // mesh kind * 2 + (blended ? 1 : 0)
    std::vector<ShadowInstance> shadows;
    std::vector<ParticleInstance> additive, alpha;  // particles by blend
    Vec3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
    Vec4 tint{0};  // the veil over the scene: colour, amount
    std::vector<UiVertex> ui;

    // Frames one after another, each raw floats and ints after a magic word; errors are
    // engine::Error naming the file.
    void append(std::ostream& out) const;
    static std::vector<FrameCapture> readAll(const std::string& file);
};

}  // namespace engine
