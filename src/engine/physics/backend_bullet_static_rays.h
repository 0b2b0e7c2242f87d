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
///
/// Short rays (sensors, the chase camera) skip the tree: the triangles are also binned in a
/// grid over the ground plan, each cell knowing the heights its triangles span, so a ray
/// tests only the triangles of the cells it crosses at a height where it could meet them.
class StaticRayIndex {
  public:
    /// Some scenery changed: gathered again before the next query.
    void Invalidate() { stale_ = true; }
    /// Gathers the meshes again when stale and marks each gathered proxy `rayIndexed`; true when
    /// it did.
    bool Refresh(const std::vector<std::unique_ptr<ColliderProxy>>& colliders);
    bool empty() const { return parts_.empty(); }
    /// Hands each hit of the world-space ray on the gathered meshes to `cb`, as the world's
    /// ray test would, starting from the callback's closest hit so far.
    void Raycast(const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& cb) const;
    /// As Raycast, but every triangle hit at the distance of the nearest hit so far is shown
    /// to `cb` too (so that it can tell a tie); false, having done nothing, when the ray is too
    /// long for the grid.
    bool RaycastExact(const btVector3& from, const btVector3& to,
                      btCollisionWorld::RayResultCallback& cb) const;

  private:
    void BuildGrid();
    /// Tests the triangles of the cells the ray crosses; false when the ray is too long for it.
    bool RaycastGrid(const btVector3& from, const btVector3& to, btTriangleRaycastCallback& parts,
                     const btCollisionWorld::RayResultCallback* exact = nullptr) const;

    std::vector<ColliderProxy*> parts_;
    /// A triangle's box widened by its edge slack; `ref` is part << 24 | triangle.
    struct Box {
        btVector3 lo, hi;
        uint32_t ref;
    };
    std::vector<Box> boxes_;
    // The grid: cells of `cell_` metres from (`gridX_`, `gridZ_`), `countX_` by `countZ_`;
    // cell k's triangles are boxes_[refs_[cells_[k].first .. cells_[k].end)], the heights they
    // span cells_[k].low .. high (kept together: a ray reads several cells in a row).
    float gridX_ = 0, gridZ_ = 0, cell_ = 1;
    int countX_ = 0, countZ_ = 0;
    struct Cell {
        uint32_t first = 0, end = 0;
        float low = 1e30f, high = -1e30f;
    };
    std::vector<Cell> cells_;
    std::vector<uint32_t> refs_;
    std::unique_ptr<btTriangleIndexVertexArray> meshes_;
    std::unique_ptr<btBvhTriangleMeshShape> tree_;
    bool stale_ = true;
};

}  // namespace engine::physics_detail
