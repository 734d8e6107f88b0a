#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

namespace engine {

// A primitive's triangles. Shading is flat: every triangle has three vertices of its own, each
// carrying the triangle's normal, so no vertex is shared across a crease.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;  // one per position (after buildPrimitive)
    std::vector<std::uint16_t> indices;

    // Position then normal per vertex, as the scene pipeline reads them.
    std::vector<float> interleaved() const;
};

// The radius around its origin that holds all of a primitive.
float primitiveRadius(PrimitiveMesh mesh);

// The shapes Drawable::localBounds describes: unit box, sphere of diameter 1, capsule and cylinder
// of diameter 1 and height 2, a 10 x 10 plane at y = 0. Low-poly on purpose.
MeshData buildPrimitive(PrimitiveMesh mesh);

}  // namespace engine
