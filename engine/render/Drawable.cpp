/*
 * Refits a primitive's fixed local box into world space: worldBounds() takes the mesh's
 * localBounds() through the object's world matrix and encloses the moved corners.
 */
#include "engine/render/Drawable.h"

#include "engine/object/SceneObject.h"

namespace engine {

Bounds Drawable::localBounds(PrimitiveMesh mesh) {
    switch (mesh) {
        case PrimitiveMesh::Box:
        case PrimitiveMesh::Sphere: return {Vec3(0), Vec3(1)};
        case PrimitiveMesh::Capsule:
        case PrimitiveMesh::Cylinder: return {Vec3(0), Vec3(1, 2, 1)};
        case PrimitiveMesh::Plane: return {Vec3(0), Vec3(10, 0, 10)};
    }
    return {};
}

Bounds Drawable::worldBounds() const {
    const Bounds local = localBounds(mesh);
    const Mat4 m = object().worldMatrix();
    const Vec3 lo = local.min(), hi = local.max();
    Vec3 wmin(std::numeric_limits<float>::max()), wmax(std::numeric_limits<float>::lowest());
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the high side in x, y and z, so i = 5 gives (hi.x, lo.y,
        // hi.z). Under rotation a different corner can become the extreme, so two are not enough.
        const Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vec3 w = Vec3(m * Vec4(corner, 1));
        wmin = glm::min(wmin, w);
        wmax = glm::max(wmax, w);
    }
    return Bounds::fromMinMax(wmin, wmax);
}

}  // namespace engine
