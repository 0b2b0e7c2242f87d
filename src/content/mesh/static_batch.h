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

    /// From now on, pieces whose material is only a colour (opaque "Standard" or "Unlit"
    /// without a texture) share one group per cell and shader: the colour goes into their
    /// vertices and the group draws with a white material, so a cell of many-coloured props
    /// is one draw.
    void MergeColours() { mergeColours_ = true; }

    void Add(const MeshData& piece, const std::shared_ptr<engine::Material>& material,
             const engine::Vector3& anchor);
    /// Adds a long mesh (a road, a barrier) cut up: each triangle goes to the cell of its
    /// centre.
    void AddSplit(const MeshData& mesh, const std::shared_ptr<engine::Material>& material);
    /// One object per group under `parent`, named `name` and the cell; empties the batch.
    std::vector<engine::GameObject*> Build(const std::string& name, engine::Transform* parent);

  private:
    size_t MaterialIndex(const std::shared_ptr<engine::Material>& material);
    /// The white material standing for `material` in a merged group, or null.
    std::shared_ptr<engine::Material> MergedFor(const engine::Material& material);
    float cellSize_;
    bool mergeColours_ = false;
    std::vector<std::shared_ptr<engine::Material>> materials_;
    std::map<std::tuple<int, int, size_t>, MeshData> groups_;
    /// Vertex colours of the merged groups, one per vertex of the group's mesh.
    std::map<std::tuple<int, int, size_t>, std::vector<engine::Color>> colours_;
    std::shared_ptr<engine::Material> mergedStandard_, mergedUnlit_;
};

}  // namespace content
