#pragma once
// Scenery meshes gathered into one tree for ray queries. Only backend_bullet_*.cpp include this.

#include <memory>
#include <vector>

#include "engine/physics/backend_bullet_world.h"

namespace engine::physics_detail {

/// Every scenery mesh that sits at the world's origin (the road, its kerbs, the barriers...),
/// gathered into one tree for the rays that only want the nearest collider: a racer's sensors
/// would otherwise walk the whole tree of each mesh in turn. The triangles are the meshes' own
/// (no copy) and are tested by Bullet's own ray-triangle test in the same space, so each hit
/// is exactly the one the mesh's own tree gives.
class StaticRayIndex {
  public:
    /// Some scenery changed: gathered again before the next query.
    void Invalidate() { stale_ = true; }
    /// Gathers the meshes again when stale and marks each gathered proxy `rayIndexed`.
    void Refresh(const std::vector<std::unique_ptr<ColliderProxy>>& colliders);
    bool empty() const { return parts_.empty(); }
    /// Hands each hit of the world-space ray on the gathered meshes to `cb`, as the world's
    /// ray test would, starting from the callback's closest hit so far.
    void Raycast(const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& cb) const;

  private:
    std::vector<ColliderProxy*> parts_;
    std::unique_ptr<btTriangleIndexVertexArray> meshes_;
    std::unique_ptr<btBvhTriangleMeshShape> tree_;
    bool stale_ = true;
};

}  // namespace engine::physics_detail
