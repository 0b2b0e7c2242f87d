#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace content {

/// A triangle mesh as plain arrays, ready for a renderer mesh or a static mesh collider.
/// Front faces wind clockwise seen from the front (left-handed space), so the face normal is
/// cross(b − a, c − a).
struct MeshData {
    std::vector<engine::Vector3> positions;
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector2> uvs;
    std::vector<uint32_t> indices;  ///< three per triangle

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    /// Appends another mesh.
    void Append(const MeshData& other);
    /// Adds a vertex and returns its index.
    uint32_t Vertex(const engine::Vector3& p, const engine::Vector3& n, const engine::Vector2& uv);
    /// Adds the quad a-b-c-d (in order round its edge) facing `outward`, whatever order it was
    /// given in.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const engine::Vector3& outward);
    /// Moves, turns and scales every vertex.
    void Transform(const engine::Vector3& position, const engine::Quaternion& rotation,
                   const engine::Vector3& scale = engine::Vector3(1));
    /// Recomputes smooth normals from the triangles.
    void ComputeNormals();
    /// True when every index is in range, every number finite and the arrays match.
    bool Valid() const;
    /// Axis-aligned bounds; both zero for an empty mesh.
    void Bounds(engine::Vector3* min, engine::Vector3* max) const;
};

/// Low-poly solids for props, vehicles and riders, centred on the origin unless told otherwise.
namespace Shapes {
/// A box of the given size.
MeshData Box(const engine::Vector3& size);
/// A cylinder along y from 0 to `height`, with caps.
MeshData Cylinder(float radius, float height, int sides = 12);
/// A cylinder along y whose radius runs from `bottom` to `top` (0 makes a cone).
MeshData Frustum(float bottom, float top, float height, int sides = 12);
/// A rough sphere.
MeshData Sphere(float radius, int rings = 6, int sides = 10);
/// A wheel: a cylinder along x (the axle).
MeshData Wheel(float radius, float width, int sides = 16);
/// A capsule-ish limb from a to b (a box tube of the given thickness).
MeshData Limb(const engine::Vector3& a, const engine::Vector3& b, float thickness);
}  // namespace Shapes

}  // namespace content
