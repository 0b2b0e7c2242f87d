#pragma once
// Scenery meshes gathered into one grid for ray queries. Only backend_bullet_*.cpp include this.

#include <memory>
#include <vector>

#include "engine/physics/backend_bullet_world.h"

namespace engine::physics_detail {

/// Every scenery mesh that sits at the world's origin (the road, its kerbs, the barriers...),
/// gathered for short rays (a racer's sensors and wheels, the chase camera), which would
/// otherwise walk the whole tree of each mesh in turn. The triangles are binned in a grid over
/// the ground plan, each cell knowing the heights its triangles span, so a ray tests only the
/// triangles of the cells it crosses at a height where it could meet them. The triangles are
/// the meshes' own (no copy) and go through Bullet's own ray-triangle test in the same space,
/// so each hit is exactly the one the mesh's own tree gives.
class StaticRayIndex {
  public:
    /// Some scenery changed: gathered again before the next query.
    void Invalidate() { stale_ = true; }
    /// Gathers the meshes again when stale and marks each gathered proxy `rayIndexed`; true when
    /// it did.
    bool Refresh(const std::vector<std::unique_ptr<ColliderProxy>>& colliders);
    /// Whether the world-space ray is one for the grid (there are gathered meshes and it is
    /// short enough); longer ones walk each mesh's own tree.
    bool Takes(const btVector3& from, const btVector3& to) const;
    /// Whether every ray of this length is one for the grid, rounding aside.
    bool SurelyTakes(float length) const;
    /// Hands each hit of such a ray on the gathered meshes to `cb`, as the world's ray test
    /// would, starting from the callback's closest hit so far. With `exact`, every triangle hit
    /// at the distance of the nearest hit so far is shown to `cb` too, so that it can tell a tie.
    void Raycast(const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& cb, bool exact) const;

  private:
    void BuildGrid();

    std::vector<ColliderProxy*> parts_;
    /// A triangle's box widened by its edge slack, and its plane: a ray that stays further than
    /// `margin` to one side of the plane all through the box cannot hit it (the margin covers
    /// the rounding of Bullet's own test; infinite for a triangle too thin to trust the plane
    /// of). `ref` is part << 24 | triangle.
    struct Box {
        float lo[3], hi[3];
        float normal[3], offset, margin;
        uint32_t ref;
    };
    std::vector<Box> boxes_;
    // The grid: cells of `cell_` metres from (`gridX_`, `gridZ_`), `countX_` by `countZ_`;
    // cell k's triangles are slots_[cells_[k].first .. cells_[k].end), the heights they span
    // cells_[k].low .. high (kept together: a ray reads several cells in a row).
    float gridX_ = 0, gridZ_ = 0, cell_ = 1;
    int countX_ = 0, countZ_ = 0;
    struct Cell {
        uint32_t first = 0, end = 0;
        float low = 1e30f, high = -1e30f;
    };
    std::vector<Cell> cells_;
    /// A triangle of a cell, with the heights of its box, so that most of those out of a ray's
    /// reach over the cell are passed by without reading the box.
    struct Slot {
        float low, high;
        uint32_t box;
    };
    std::vector<Slot> slots_;
    std::unique_ptr<btTriangleIndexVertexArray> meshes_;
    std::unique_ptr<btBvhTriangleMeshShape> tree_;
    bool stale_ = true;
};

}  // namespace engine::physics_detail
