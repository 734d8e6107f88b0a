#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

namespace engine {

// A primitive's triangles: positions only. Shading is flat, from each face's screen-space
// derivatives, so no normals are stored and no vertex is shared across a crease by mistake.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<std::uint16_t> indices;
};

// The shapes Drawable::localBounds describes: unit box, sphere of diameter 1, capsule and cylinder
// of diameter 1 and height 2, a 10 x 10 plane at y = 0. Low-poly on purpose.
MeshData buildPrimitive(PrimitiveMesh mesh);

}  // namespace engine
