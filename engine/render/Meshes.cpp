/*
 * Builds the triangle lists of the five primitives and gives the radius that encloses each. A
 * shape is first made with shared vertices, by quad for flat faces or by lathe for round ones, and
 * flatten then splits it so that each triangle has its own three vertices and normal. Triangles
 * are wound counter-clockwise seen from outside, and new shapes should keep to that.
 */
#include "engine/render/Meshes.h"

#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Corners go around the face, and the diagonal a-c splits it into a, b, c and a, c, d. A second
// quad in the same mesh starts at base 4 and adds 4, 5, 6, 4, 6, 7.
void quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const auto base = static_cast<std::uint16_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.indices.insert(m.indices.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2), base,
                                       std::uint16_t(base + 2), std::uint16_t(base + 3)});
}

MeshData box() {
    MeshData m;
    const float h = 0.5f;
    quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});
    quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});
    quad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});
    quad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});
    quad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});
    quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});
    return m;
}

// Rings of `segments` around y; each ring's radius and height from `profile(i)`.
template <class Profile>
MeshData lathe(int rings, int segments, Profile profile, bool capBottom, bool capTop) {
    // Profiles must run from the bottom ring to the top one, or the triangles face inwards. There
    // are rings + 1 rows of points, since both ends count.
    MeshData m;
    for (int r = 0; r <= rings; ++r) {
        const Vec2 p = profile(r);  // (radius, y)
        // The last point of a row repeats the first at the full turn, so the neighbour of a point
        // is simply the next index, with no wrap. A sphere of 6 rings and 10 segments has 7 * 11 =
        // 77 points.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            m.positions.emplace_back(p.x * std::cos(a), p.y, p.x * std::sin(a));
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto i0 = static_cast<std::uint16_t>(r * row + s), i1 = static_cast<std::uint16_t>(i0 + 1);
            const auto j0 = static_cast<std::uint16_t>(i0 + row), j1 = static_cast<std::uint16_t>(j0 + 1);
            m.indices.insert(m.indices.end(), {i0, j0, j1, i0, j1, i1});
        }
    // A fan around a new centre point that borrows the ring's own points. The order of a and b
    // flips with `up`, so each cap faces away from the body.
    auto cap = [&](int ring, float y, bool up) {
        const auto centre = static_cast<std::uint16_t>(m.positions.size());
        m.positions.emplace_back(0, y, 0);
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint16_t>(ring * row + s), b = static_cast<std::uint16_t>(a + 1);
            if (up) m.indices.insert(m.indices.end(), {centre, b, a});
            else m.indices.insert(m.indices.end(), {centre, a, b});
        }
    };
    if (capBottom) cap(0, profile(0).y, false);
    if (capTop) cap(rings, profile(rings).y, true);
    return m;
}

// Three vertices of its own for each triangle, with the triangle's normal (which of its two sides
// does not matter: the shader turns it to the eye). A triangle with no area is never drawn; it gets
// any normal.
MeshData flatten(const MeshData& shared) {
    MeshData m;
    m.positions.reserve(shared.indices.size());
    m.normals.reserve(shared.indices.size());
    for (std::size_t i = 0; i + 2 < shared.indices.size(); i += 3) {
        const Vec3 a = shared.positions[shared.indices[i]], b = shared.positions[shared.indices[i + 1]],
                   c = shared.positions[shared.indices[i + 2]];
        const Vec3 cross = glm::cross(b - a, c - a);
        const float length = glm::length(cross);
        // The sphere's bottom ring has radius 0, so one triangle of each pair there collapses to a
        // line; dividing by its length would give NaN.
        const Vec3 n = length > 1e-12f ? cross / length : Vec3(0, 1, 0);
        for (const Vec3& p : {a, b, c}) {
            // Indices are 16 bits wide, which limits a flattened mesh to 65536 vertices. The
            // largest here, the capsule, has 9 * 10 * 2 = 180 triangles and so 540.
            m.indices.push_back(static_cast<std::uint16_t>(m.positions.size()));
            m.positions.push_back(p);
            m.normals.push_back(n);
        }
    }
    return m;
}

MeshData sharedPrimitive(PrimitiveMesh mesh) {
    switch (mesh) {
        case PrimitiveMesh::Box: return box();
        case PrimitiveMesh::Sphere:
            return lathe(6, 10, [](int r) {
                const float t = kPi * static_cast<float>(r) / 6.0f;
                return Vec2(0.5f * std::sin(t), -0.5f * std::cos(t));
            }, false, false);
        case PrimitiveMesh::Capsule:
            // Two half spheres of radius 0.5 joined by a straight part: 2 high in all.
            return lathe(9, 10, [](int r) {
                if (r <= 3) {
                    // Ring 4 is the quarter turn, written out below, hence the division by 4: ring
                    // 3 sits at 67.5 degrees, with radius 0.46 and y -0.69. Rings 6 to 9 mirror
                    // rings 3 to 0.
                    const float t = 0.5f * kPi * static_cast<float>(r) / 4.0f;
                    return Vec2(0.5f * std::sin(t), -0.5f - 0.5f * std::cos(t));
                }
                if (r == 4) return Vec2(0.5f, -0.5f);
                if (r == 5) return Vec2(0.5f, 0.5f);
                const float t = 0.5f * kPi * static_cast<float>(9 - r) / 4.0f;
                return Vec2(0.5f * std::sin(t), 0.5f + 0.5f * std::cos(t));
            }, false, false);
        case PrimitiveMesh::Cylinder:
            return lathe(1, 12, [](int r) { return Vec2(0.5f, r == 0 ? -1.0f : 1.0f); }, true, true);
        case PrimitiveMesh::Plane: {
            MeshData m;
            quad(m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
            return m;
        }
    }
    return box();
}

}  // namespace

MeshData buildPrimitive(PrimitiveMesh mesh) { return flatten(sharedPrimitive(mesh)); }

// Six floats, 24 bytes, per vertex. A mesh whose normals were not filled in gets straight up for
// the absent ones.
std::vector<float> MeshData::interleaved() const {
    std::vector<float> out;
    out.reserve(positions.size() * 6);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vec3 n = i < normals.size() ? normals[i] : Vec3(0, 1, 0);
        out.insert(out.end(), {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z});
    }
    return out;
}

// The figures are rounded up, so the sphere never cuts a corner off. They are for the mesh before
// its object's transform; a scaled object needs them scaled too.
float primitiveRadius(PrimitiveMesh mesh) {
    switch (mesh) {
        case PrimitiveMesh::Box: return 0.8661f;       // half the diagonal of the unit cube
        case PrimitiveMesh::Sphere: return 0.5f;
        case PrimitiveMesh::Capsule: return 1.0f;      // the tips of its half spheres
        case PrimitiveMesh::Cylinder: return 1.1181f;  // a rim: sqrt(0.5^2 + 1)
        case PrimitiveMesh::Plane: return 7.0711f;     // a corner: 5 sqrt(2)
    }
    return 7.0711f;
}

}  // namespace engine
