/*
 * Checks drawing geometry by comparing its output with figures worked out here. The first two
 * tests build the primitive meshes and ask whether a draw reaches the fog; the next feeds quads to
 * one UiBatcher and reads back the order and the runs it made; the last cuts rounded rectangles
 * with pushRoundedRect and tests pixel centres against the shape distance. In the UI tests four
 * consecutive vertices make one quad, and the mode travels in the vertex as a float.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <cmath>
#include <vector>

#include "engine/render/Meshes.h"
#include "engine/render/Pipelines.h"
#include "engine/render/UiBatches.h"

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
        // Six floats to a vertex, with the normal after the position: the normal's x of vertex 2
        // is at 2 * 6 + 3 = 15.
        ASSERT_EQ(packed.size(), m.positions.size() * 6);
        int drawn = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            // With indices that simply count 0, 1, 2, 3 and so on, no two triangles can share a
            // vertex. Being 16 bits wide, they can count no further than 65535.
            const std::uint16_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            EXPECT_TRUE(a == t && b == t + 1 && c == t + 2) << static_cast<int>(kind) << " triangle " << t / 3;
            const Vec3 e1 = m.positions[b] - m.positions[a], e2 = m.positions[c] - m.positions[a];
            // The cross product's length is twice the area. A triangle without area may have an
            // edge of length zero, and normalizing that below would give NaN.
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
        // Without this a mesh made of nothing but arealess triangles would skip the checks above
        // and pass.
        EXPECT_GT(drawn, 0);
        for (const Vec3& p : m.positions) EXPECT_LE(glm::length(p), primitiveRadius(kind)) << static_cast<int>(kind);
    }
}

// The extent of a mesh decides here, not its centre. The far capsule's centre is about 29.5 from
// the eye, short of 30, yet its body reaches over; the capsule at z 18.9 has its centre 28.9 away,
// which leaves 1.1 to spare. Both planes are centred about 22.1 away, and the scale alone turns
// the answer.
TEST(SceneShading, ADrawNeedsFogOnlyWhenSomethingInItReachesWhereFogStarts) {
    const Vec3 eye(0, 2, -10);
    const float fogStart = 30;
    auto at = [](Vec3 where, Vec3 scale) {
        // glm multiplies on the right, so the scale applies before the move and leaves the
        // position as given.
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

namespace {
// A quad of one mode over [x0, x1] x [y0, y1], named by its u.
void quadAt(std::vector<UiVertex>& out, float name, UiMode mode, float x0, float y0, float x1, float y1) {
    // The corners go round the edge. The name in u travels with the quad, so it shows after
    // batching which quad ended up where.
    for (Vec2 p : {Vec2(x0, y0), Vec2(x0, y1), Vec2(x1, y1), Vec2(x1, y0)})
        out.push_back({p.x, p.y, name, 0, 1, 1, 1, 1, 0, 0, 0, static_cast<float>(mode)});
}
}  // namespace

// Runs of one mode may only reorder quads that share no pixel.
TEST(UiBatches, QuadsJoinAnEarlierRunOfTheirModeOnlyPastQuadsTheyDoNotOverlap) {
    using M = UiMode;
    struct Quad {
        M mode;
        float x0, y0, x1, y1;
    };
    // In the first case quad 2 does not overlap label 1, so it moves ahead of it to join quad 0,
    // and label 3 then joins label 1: two runs. In the fourth the two glyphs span a box from 0 to
    // 10 around the solid quad at 4 to 6, but neither glyph, at 0 to 2 and 8 to 10, meets it, so
    // it still moves forward.
    struct Case {
        const char* what;
        std::vector<Quad> quads;
        std::vector<int> order;  // the quads' names as drawn
        int runs;
    } cases[] = {
        {"two panels, each with a label", {{M::Solid, 0, 0, 10, 10}, {M::Glyph, 1, 1, 9, 9}, {M::Solid, 20, 0, 30, 10}, {M::Glyph, 21, 1, 29, 9}},
         {0, 2, 1, 3}, 2},
        {"a panel over a label over a panel", {{M::Solid, 0, 0, 10, 10}, {M::Glyph, 1, 1, 9, 9}, {M::Solid, 5, 5, 15, 15}},
         {0, 1, 2}, 3},
        {"quads that only touch along an edge", {{M::Shape, 0, 0, 10, 10}, {M::Glyph, 10, 0, 20, 10}, {M::Shape, 0, 0, 10, 10}},
         {0, 2, 1}, 2},
        {"a quad overlapping only the run's box, not its quads",
         {{M::Solid, 0, 0, 10, 10}, {M::Glyph, 0, 0, 2, 2}, {M::Glyph, 8, 8, 10, 10}, {M::Solid, 4, 4, 6, 6}},
         {0, 3, 1, 2}, 2},
        {"a glyph over a shape over an earlier glyph", {{M::Glyph, 0, 0, 4, 4}, {M::Shape, 2, 2, 6, 6}, {M::Glyph, 3, 3, 5, 5}},
         {0, 1, 2}, 3},
        {"nothing", {}, {}, 0},
    };
    UiBatcher batcher;  // one for all: what it keeps from a frame must not leak into the next
    for (const Case& c : cases) {
        std::vector<UiVertex> v;
        for (std::size_t i = 0; i < c.quads.size(); ++i) {
            const Quad& q = c.quads[i];
            quadAt(v, static_cast<float>(i), q.mode, q.x0, q.y0, q.x1, q.y1);
        }
        // The vertices are reordered in place, so v holds the drawn order from here on; the
        // returned runs index into it by quad.
        const std::vector<UiBatch>& runs = batcher.batch(v);
        std::vector<int> order;
        for (std::size_t q = 0; q < v.size() / 4; ++q) order.push_back(static_cast<int>(v[4 * q].u));
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(static_cast<int>(runs.size()), c.runs) << c.what;
        // Runs have to follow one another without a gap or overlap: each starts at the quad where
        // the last one ended, and the final sum equals the number of quads.
        int next = 0;
        for (const UiBatch& r : runs) {
            EXPECT_EQ(r.firstQuad, next) << c.what;
            for (int q = r.firstQuad; q < r.firstQuad + r.quads; ++q)
                EXPECT_EQ(static_cast<int>(std::lround(v[4 * static_cast<std::size_t>(q)].mode)), static_cast<int>(r.mode)) << c.what;
            next += r.quads;
        }
        EXPECT_EQ(next, static_cast<int>(c.quads.size())) << c.what;
    }
}

// A rounded rectangle cut into quads must cover each of its pixels once, and a quad drawn without
// the distance (solid, or opaque without blending) only where the distance gives full coverage.
TEST(UiRoundedRect, ItsQuadsCoverEachPixelOnceAndSkipTheDistanceOnlyWhereCoverageIsFull) {
    struct Case {
        const char* name;
        Vec2 lo, hi;      // screen units
        float radius;     // screen units
        float alpha, toDrawable;
    };
    const Case cases[] = {
        {"opaque panel", {100, 200}, {700, 500}, 40, 1.0f, 0.5f},
        {"translucent panel", {100, 200}, {700, 500}, 40, 0.45f, 0.5f},
        {"square corners", {10, 10}, {410, 210}, 0, 1.0f, 0.5f},
        {"uneven scale and edges", {33.3f, 71.7f}, {612.9f, 388.1f}, 25, 1.0f, 0.37f},
        {"circle", {0, 0}, {200, 200}, 100, 1.0f, 0.5f},
        {"small button", {0, 0}, {90, 90}, 10, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half extents and radius go to the vertex in drawable pixels, while the corners passed
        // below stay in screen units. For the opaque panel that is 150 by 75 with a radius of 20.
        const Vec2 half = (c.hi - c.lo) * 0.5f * c.toDrawable;
        const UiVertex proto{0, 0, 0, 0, 1, 1, 1, c.alpha, half.x, half.y, c.radius * c.toDrawable, 1};
        std::vector<UiVertex> quads;
        pushRoundedRect(quads, proto, c.lo, c.hi, c.toDrawable);
        ASSERT_EQ(quads.size() % 4, 0u);
        const int w = static_cast<int>(std::ceil(c.hi.x * c.toDrawable)) + 2;
        const int h = static_cast<int>(std::ceil(c.hi.y * c.toDrawable)) + 2;
        int wrong = 0;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                // The pixel's centre in screen units; a quad holds it on [lo, hi) as a rasterizer's fill rule does.
                const Vec2 at((static_cast<float>(px) + 0.5f) / c.toDrawable, (static_cast<float>(py) + 0.5f) / c.toDrawable);
                const bool inside = at.x >= c.lo.x && at.x < c.hi.x && at.y >= c.lo.y && at.y < c.hi.y;
                int covering = 0;
                for (std::size_t q = 0; q < quads.size(); q += 4) {
                    Vec2 lo(quads[q].x, quads[q].y), hi = lo;
                    for (std::size_t k = 1; k < 4; ++k) {
                        lo = glm::min(lo, Vec2(quads[q + k].x, quads[q + k].y));
                        hi = glm::max(hi, Vec2(quads[q + k].x, quads[q + k].y));
                    }
                    if (!(at.x >= lo.x && at.x < hi.x && at.y >= lo.y && at.y < hi.y)) continue;
                    ++covering;
                    const auto mode = static_cast<UiMode>(std::lround(quads[q].mode));
                    if (mode == UiMode::Shape) continue;
                    // The shape shader's distance at this pixel: full coverage needs it at most -0.5.
                    const Vec2 p = (at - (c.lo + c.hi) * 0.5f) * c.toDrawable;
                    const Vec2 hs(proto.halfW, proto.halfH);
                    // A radius cannot exceed the shorter half side; the circle case meets the
                    // limit exactly, at 50 pixels.
                    const float r = std::min(proto.radius, std::min(hs.x, hs.y));
                    const Vec2 d = glm::abs(p) - hs + Vec2(r);
                    // Negative inside, zero on the edge. At the opaque panel's centre d is (-130,
                    // -55), so the distance is 0 - 55 - 20 = -75, the way to the nearest edge.
                    const float dist = glm::length(glm::max(d, Vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - r;
                    if (dist > -0.5f) ++wrong;
                    // Opaque quads are drawn without blending, so they fit only an alpha of 1 or
                    // more; the panel at 0.45 must use another mode.
                    if ((mode == UiMode::Opaque) != (c.alpha >= 1)) ++wrong;
                }
                // No quad on an inside pixel would leave a hole, and two would blend a translucent
                // panel's pixel twice.
                if (covering != (inside ? 1 : 0)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}
