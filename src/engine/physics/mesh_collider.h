#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

/// Triangles for a mesh collider, in the object's local space.
struct CollisionMesh {
    std::vector<Vector3> vertices;
    /// Three vertex indices per triangle.
    std::vector<uint32_t> triangles;
};

/// A triangle mesh. Static scenery (roads, barriers) collides with the exact triangles; on a
/// moving rigid body the mesh's convex hull is used instead, since moving concave meshes are
/// neither stable nor cheap.
class MeshCollider final : public Collider {
    ENGINE_COMPONENT(MeshCollider)
  public:
    /// Shared between copies; replace the pointer (not its contents) to change the shape.
    ShapeField<std::shared_ptr<const CollisionMesh>> sharedMesh;

    /// Convenience: makes a new shared mesh from vertices and triangle indices.
    void SetMesh(std::vector<Vector3> vertices, std::vector<uint32_t> triangles);
    ColliderShape shapeType() const override { return ColliderShape::Mesh; }
};

}  // namespace engine
