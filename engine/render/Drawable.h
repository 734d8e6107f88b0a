#pragma once
#include "engine/core/Math.h"
#include "engine/object/Component.h"

namespace engine {

enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Plane };

// Something that is drawn: one primitive mesh in one colour. Bounds are what level layout and
// tools measure; drawing comes with the window.
class Drawable : public Component {
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color{1, 1, 1, 1};

    // The mesh's own box, before the object's transform: a unit box, sphere and cylinder
    // (diameter 1), a capsule and cylinder 2 high, and a 10 x 10 plane.
    static Bounds localBounds(PrimitiveMesh mesh);
    // Axis-aligned world box around the transformed mesh box.
    Bounds worldBounds() const;
};

}  // namespace engine
