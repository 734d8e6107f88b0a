#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/Meshes.h"
#include "engine/render/Pipelines.h"

using namespace engine;

namespace {
constexpr PrimitiveMesh kMeshes[] = {PrimitiveMesh::Box, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                                     PrimitiveMesh::Cylinder, PrimitiveMesh::Plane};
}

// The light is worked out per vertex and drawn flat, so each triangle's vertices must be its own and
// carry its normal; and a draw goes without fog only if the radius holds the whole mesh.
TEST(SceneShading, EveryTriangleOwnsItsVerticesCarriesItsNormalAndLiesWithinTheRadius) {
    for (PrimitiveMesh kind : kMeshes) {
        const MeshData m = buildPrimitive(kind);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        const std::vector<float> packed = m.interleaved();
        ASSERT_EQ(packed.size(), m.positions.size() * 6);
        int drawn = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const std::uint16_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            EXPECT_TRUE(a == t && b == t + 1 && c == t + 2) << static_cast<int>(kind) << " triangle " << t / 3;
            const Vec3 e1 = m.positions[b] - m.positions[a], e2 = m.positions[c] - m.positions[a];
            if (glm::length(glm::cross(e1, e2)) < 1e-6f) continue;  // no area: never drawn
            ++drawn;
            for (std::uint16_t v : {a, b, c}) {
                const Vec3 n = m.normals[v];
                EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
                EXPECT_NEAR(glm::dot(n, glm::normalize(e1)), 0.0f, 1e-5f) << static_cast<int>(kind);
                EXPECT_NEAR(glm::dot(n, glm::normalize(e2)), 0.0f, 1e-5f) << static_cast<int>(kind);
                EXPECT_EQ(packed[v * 6 + 3], n.x);
            }
        }
        EXPECT_GT(drawn, 0);
        for (const Vec3& p : m.positions) EXPECT_LE(glm::length(p), primitiveRadius(kind)) << static_cast<int>(kind);
    }
}

TEST(SceneShading, ADrawNeedsFogOnlyWhenSomethingInItReachesWhereFogStarts) {
    const Vec3 eye(0, 2, -10);
    const float fogStart = 30;
    auto at = [](Vec3 where, Vec3 scale) {
        return SceneInstance{glm::scale(glm::translate(Mat4(1), where), scale), Color{1, 1, 1, 1}};
    };
    struct Case {
        const char* what;
        PrimitiveMesh mesh;
        std::vector<SceneInstance> instances;
        bool fog;
    } cases[] = {
        {"nothing", PrimitiveMesh::Box, {}, false},
        {"a box near the eye", PrimitiveMesh::Box, {at(Vec3(0, 0, 0), Vec3(1))}, false},
        {"a long floor whose middle is near but whose end is not", PrimitiveMesh::Box,
         {at(Vec3(0, -0.5f, 5), Vec3(6, 1, 40))}, true},
        {"a plane whose corner reaches past the start", PrimitiveMesh::Plane, {at(Vec3(0, 0, 12), Vec3(2, 1, 2))}, true},
        {"the same plane smaller", PrimitiveMesh::Plane, {at(Vec3(0, 0, 12), Vec3(0.5f, 1, 0.5f))}, false},
        {"one far figure among near ones", PrimitiveMesh::Capsule,
         {at(Vec3(0, 1, 0), Vec3(1)), at(Vec3(0, 1, 19.5f), Vec3(1)), at(Vec3(1, 1, 2), Vec3(1))}, true},
        {"figures just short of it", PrimitiveMesh::Capsule, {at(Vec3(0, 2, 18.9f), Vec3(1))}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(reachesFog(c.instances, c.mesh, eye, fogStart), c.fog) << c.what;
}
