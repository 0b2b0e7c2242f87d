#include "content/mesh/mesh_data.h"

#include <cmath>

namespace content {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Vec3 = engine::Vec3;

void MeshData::Append(const MeshData& other) {
    // Taken before the arrays grow, because the other mesh counts its indices from its own vertex
    // 0. With 4 vertices already here, its index 2 becomes 6.
    uint32_t base = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (uint32_t i : other.indices)
        indices.push_back(base + i);
}

uint32_t MeshData::Vertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return static_cast<uint32_t>(positions.size() - 1);
}

void MeshData::Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const Vector3& outward) {
    Vector3 n = Vec3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
    // A quad with a corner at a pole (a and b at one point) still has its other half to say
    // which way it faces.
    if (n == Vector3(0.0f))
        n = Vec3::Cross(positions[c] - positions[a], positions[d] - positions[a]);
    if (Vec3::Dot(n, outward) >= 0) {
        indices.insert(indices.end(), {a, b, c, a, c, d});
    } else {
        indices.insert(indices.end(), {a, c, b, a, d, c});
    }
}

void MeshData::Transform(const Vector3& position, const Quaternion& rotation,
                         const Vector3& scale) {
    // Scale comes first, about the mesh's own origin, then rotation, then the move. Indices stay
    // as they are, so an odd number of negative scale components would turn the faces inside out.
    for (auto& p : positions)
        p = position + rotation * (p * scale);
    // Dividing by the scale keeps normals perpendicular to stretched surfaces: with scale (2, 1,
    // 1), a normal along (1, 1, 0) leans to (0.5, 1, 0) before it is normalised. No scale
    // component may be zero.
    for (auto& n : normals)
        n = Vec3::Normalize(rotation * (n / scale));
}

void MeshData::ComputeNormals() {
    normals.assign(positions.size(), Vector3(0));
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vector3& a = positions[indices[t]];
        const Vector3& b = positions[indices[t + 1]];
        const Vector3& c = positions[indices[t + 2]];
        // Left unnormalised on purpose: its length is twice the triangle's area, so larger
        // triangles pull a shared vertex's normal harder. Vertices duplicated at an edge are
        // summed separately and keep the edge hard.
        Vector3 n = Vec3::Cross(b - a, c - a);
        for (int k = 0; k < 3; ++k)
            normals[indices[t + static_cast<size_t>(k)]] += n;
    }
    for (auto& n : normals)
        n = Vec3::Normalize(n);
}

// An empty mesh passes. ComputeNormals and Quad index positions without a range check, so indices
// must already be in range there.
bool MeshData::Valid() const {
    if (normals.size() != positions.size() || uvs.size() != positions.size()) return false;
    if (indices.size() % 3 != 0) return false;
    for (uint32_t i : indices)
        if (i >= positions.size()) return false;
    for (const auto& p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

void MeshData::Bounds(Vector3* min, Vector3* max) const {
    Vector3 lo(0), hi(0);
    // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away from
    // it.
    if (!positions.empty()) lo = hi = positions.front();
    for (const auto& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    if (min) *min = lo;
    if (max) *max = hi;
}

namespace Shapes {

MeshData Box(const Vector3& size) {
    MeshData m;
    Vector3 h = size * 0.5f;
    const Vector3 axes[3] = {Vec3::right, Vec3::up, Vec3::forward};
    for (int a = 0; a < 3; ++a) {
        // Each face gets its own four vertices, 24 in total, so normals stay flat. Flipping the
        // sign reverses the corner order as seen from outside, which Quad corrects.
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 n = axes[a] * sign;
            Vector3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            Vector3 c = n * h;
            Vector3 hu = u * h, hv = v * h;
            uint32_t i0 = m.Vertex(c - hu - hv, n, {0, 0});
            uint32_t i1 = m.Vertex(c + hu - hv, n, {1, 0});
            uint32_t i2 = m.Vertex(c + hu + hv, n, {1, 1});
            uint32_t i3 = m.Vertex(c - hu + hv, n, {0, 1});
            m.Quad(i0, i1, i2, i3, n);
        }
    }
    return m;
}

MeshData Frustum(float bottom, float top, float height, int sides) {
    MeshData m;
    // Tilts the side normals to match the taper: bottom 2, top 1 and height 2 give 0.5 of y per
    // unit outward. The floor on height avoids dividing by zero.
    float slope = (bottom - top) / std::max(height, 1e-4f);
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * engine::Mathf::PI * static_cast<float>(i) / static_cast<float>(sides);
        float a1 = 2 * engine::Mathf::PI * static_cast<float>(i + 1) / static_cast<float>(sides);
        Vector3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
        Vector3 n0 = Vec3::Normalize(d0 + Vector3(0, slope, 0));
        Vector3 n1 = Vec3::Normalize(d1 + Vector3(0, slope, 0));
        float u0 = static_cast<float>(i) / static_cast<float>(sides);
        float u1 = static_cast<float>(i + 1) / static_cast<float>(sides);
        uint32_t b0 = m.Vertex(d0 * bottom, n0, {u0, 0});
        uint32_t b1 = m.Vertex(d1 * bottom, n1, {u1, 0});
        uint32_t t1 = m.Vertex(d1 * top + Vector3(0, height, 0), n1, {u1, 1});
        uint32_t t0 = m.Vertex(d0 * top + Vector3(0, height, 0), n0, {u0, 1});
        if (top > 1e-4f) {
            m.Quad(b0, b1, t1, t0, (d0 + d1));
        } else {
            // At a cone's tip t0 and t1 coincide, so one triangle replaces the quad, with the same
            // facing test.
            Vector3 n =
                Vec3::Cross(m.positions[b1] - m.positions[b0], m.positions[t0] - m.positions[b0]);
            if (Vec3::Dot(n, d0 + d1) >= 0)
                m.indices.insert(m.indices.end(), {b0, b1, t0});
            else
                m.indices.insert(m.indices.end(), {b0, t0, b1});
        }
        // Caps.
        for (int cap = 0; cap < 2; ++cap) {
            // Every side adds its own wedge of each cap, with separate vertices so the flat cap
            // normal doesn't blend with the side normals. An end that shrinks to a point gets no
            // cap.
            float r = cap == 0 ? bottom : top;
            if (r < 1e-4f) continue;
            float y = cap == 0 ? 0 : height;
            Vector3 n = cap == 0 ? Vec3::down : Vec3::up;
            uint32_t c = m.Vertex(Vector3(0, y, 0), n, {0.5f, 0.5f});
            uint32_t p0 =
                m.Vertex(d0 * r + Vector3(0, y, 0), n, {0.5f + d0.x * 0.5f, 0.5f + d0.z * 0.5f});
            uint32_t p1 =
                m.Vertex(d1 * r + Vector3(0, y, 0), n, {0.5f + d1.x * 0.5f, 0.5f + d1.z * 0.5f});
            Vector3 f =
                Vec3::Cross(m.positions[p0] - m.positions[c], m.positions[p1] - m.positions[c]);
            if (Vec3::Dot(f, n) >= 0)
                m.indices.insert(m.indices.end(), {c, p0, p1});
            else
                m.indices.insert(m.indices.end(), {c, p1, p0});
        }
    }
    return m;
}

MeshData Cylinder(float radius, float height, int sides) {
    return Frustum(radius, radius, height, sides);
}

MeshData Sphere(float radius, int rings, int sides) {
    MeshData m;
    for (int r = 0; r <= rings; ++r) {
        float phi = engine::Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
        // Runs one step past the last side, repeating the first column's positions with u = 1 so
        // the texture doesn't run backwards across the seam.
        for (int s = 0; s <= sides; ++s) {
            float th = 2 * engine::Mathf::PI * static_cast<float>(s) / static_cast<float>(sides);
            Vector3 n(std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th));
            m.Vertex(n * radius, n,
                     {static_cast<float>(s) / static_cast<float>(sides),
                      static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // Rows are sides + 1 vertices long. With 10 sides, r = 1 and s = 2 give a = 13, b =
            // 14, c = 25 and d = 24.
            uint32_t a = static_cast<uint32_t>(r * (sides + 1) + s);
            uint32_t b = a + 1, c = a + static_cast<uint32_t>(sides) + 2,
                     d = a + static_cast<uint32_t>(sides) + 1;
            Vector3 out = m.positions[a] + m.positions[b] + m.positions[c] + m.positions[d];
            m.Quad(a, b, c, d, out);
        }
    return m;
}

MeshData Wheel(float radius, float width, int sides) {
    MeshData m = Cylinder(radius, width, sides);
    // The turn lays the cylinder's y axis along +x, spanning 0 to width; the shift, applied after
    // it, centres the wheel on its axle.
    m.Transform(Vector3(-width * 0.5f, 0, 0), engine::Quat::Euler(0, 0, -90));
    return m;
}

MeshData Limb(const Vector3& a, const Vector3& b, float thickness) {
    Vector3 d = b - a;
    float len = Vec3::Magnitude(d);
    // The box's long side is z, the axis LookRotation points along the limb. The minimum length
    // keeps the box from collapsing when a and b coincide.
    MeshData m = Box(Vector3(thickness, thickness, std::max(len, 1e-3f)));
    // Within about 8 degrees of vertical, up is nearly parallel to the limb and can't fix its
    // roll, so forward takes over. A near-zero length skips the division and leaves the box
    // unrotated.
    Quaternion rot = len > 1e-4f
                         ? engine::Quat::LookRotation(
                               d / len, std::abs(d.y) > 0.99f * len ? Vec3::forward : Vec3::up)
                         : engine::Quat::identity;
    m.Transform((a + b) * 0.5f, rot);
    return m;
}

}  // namespace Shapes
}  // namespace content
