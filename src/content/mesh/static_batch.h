#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content/mesh/mesh_data.h"
#include "engine/core/core.h"

namespace engine {
class Material;
}

namespace content {

/// Still geometry merged for drawing: pieces given in their parent's space are grouped by a
/// square cell of the ground (by the point each piece is anchored at, so that one prop stays
/// in one cell) and by material, and each group becomes one drawn object. A camera then culls
/// and draws a cell's trees in a few calls instead of one per piece.
class StaticBatch {
  public:
    explicit StaticBatch(float cellSize) : cellSize_(cellSize) {}

    void Add(const MeshData& piece, const std::shared_ptr<engine::Material>& material,
             const engine::Vector3& anchor);
    /// Adds a long mesh (a road, a barrier) cut up: each triangle goes to the cell of its
    /// centre.
    void AddSplit(const MeshData& mesh, const std::shared_ptr<engine::Material>& material);
    /// One object per group under `parent`, named `name` and the cell; empties the batch.
    std::vector<engine::GameObject*> Build(const std::string& name, engine::Transform* parent);

  private:
    size_t MaterialIndex(const std::shared_ptr<engine::Material>& material);
    float cellSize_;
    std::vector<std::shared_ptr<engine::Material>> materials_;
    std::map<std::tuple<int, int, size_t>, MeshData> groups_;
};

}  // namespace content
