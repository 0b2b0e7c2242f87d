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

/// A coarser copy of `mesh` for drawing far away: its vertices are gathered in cubes of side
/// `grid` (world-aligned in the mesh's space) and each cube's vertices move to their mean, so
/// no point moves further than the cube's diagonal. Within a cube, vertices facing apart (by
/// the largest axis of their normals) or of other colours (`colours`, one per vertex, may be
/// empty) stay apart, all at the same point, so a box keeps its flat faces and a part its
/// colour, and the surface stays closed where it was. Triangles that fold to a line or a point
/// go. With `outColours`, it receives the colour of each vertex kept.
MeshData ClusterVertices(const MeshData& mesh, float grid,
                         const std::vector<engine::Color>& colours,
                         std::vector<engine::Color>* outColours = nullptr);

/// Still geometry merged for drawing: pieces placed in their parent's space are grouped by a
/// square cell of the ground (by the point each piece is anchored at, so that one prop stays
/// in one cell) and by material, and each group becomes one drawn object. A camera then culls
/// and draws a cell's trees in a few calls instead of one per piece.
///
/// Each object also draws coarser levels (`ClusterVertices`) from `kLevelDistances` on, each
/// gathering the vertices in cubes as wide as `kLevelAngle` at its distance, about two pixels
/// of a 720-line picture (a vertex moves about half that); a level that would not drop an eighth of
/// the triangles is left out.
///
/// A placed piece is kept as its shape (each distinct shape once, however often it is placed)
/// and its placement; a group's mesh is deferred (`DeferredMesh`) and put together from them
/// whenever its arrays are needed, so a run that never draws props never holds their vertices.
class StaticBatch {
  public:
    explicit StaticBatch(float cellSize) : cellSize_(cellSize) {}

    /// Where the coarser levels start (metres from the camera to the object's box), and the
    /// angle their cubes span there.
    static constexpr float kLevelDistances[] = {250.0f, 375.0f, 560.0f, 840.0f, 1260.0f};
    static constexpr float kLevelAngle = 0.003f;

    /// From now on, pieces whose material is only a colour (opaque "Standard" or "Unlit"
    /// without a texture) share one group per cell and shader: the colour goes into their
    /// vertices and the group draws with a white material, so a cell of many-coloured props
    /// is one draw.
    void MergeColours() { mergeColours_ = true; }

    /// Adds `piece` moved, turned and scaled as `MeshData::Transform` does.
    void Add(const MeshData& piece, const engine::Vector3& position,
             const engine::Quaternion& rotation, const engine::Vector3& scale,
             const std::shared_ptr<engine::Material>& material, const engine::Vector3& anchor);
    /// Adds a long mesh (a road, a barrier) cut up: each triangle goes to the cell of its
    /// centre.
    void AddSplit(const MeshData& mesh, const std::shared_ptr<engine::Material>& material);
    /// One object per group under `parent`, named `name` and the cell; empties the batch.
    std::vector<engine::GameObject*> Build(const std::string& name, engine::Transform* parent);

  private:
    struct Placed {
        uint32_t shape = 0;
        engine::Vector3 position{0.0f};
        engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        engine::Vector3 scale{1.0f};
        engine::Color colour{1.0f};  ///< of a merged group's piece
    };
    /// The long meshes' triangles in the cell, then the placed pieces in the order added. A
    /// merged group (`coloured`) has a colour per vertex of `split` and per placed piece.
    struct Group {
        MeshData split;
        std::vector<engine::Color> splitColours;
        std::vector<Placed> placed;
        bool coloured = false;
    };
    size_t MaterialIndex(const std::shared_ptr<engine::Material>& material);
    /// Index of `piece` among the shapes, added when new.
    uint32_t ShapeIndex(const MeshData& piece);
    /// The white material standing for `material` in a merged group, or null.
    std::shared_ptr<engine::Material> MergedFor(const engine::Material& material);
    float cellSize_;
    bool mergeColours_ = false;
    std::vector<std::shared_ptr<engine::Material>> materials_;
    std::map<std::tuple<int, int, size_t>, Group> groups_;
    std::shared_ptr<std::vector<MeshData>> shapes_ = std::make_shared<std::vector<MeshData>>();
    /// Shape indices by a hash of their arrays.
    std::multimap<uint64_t, uint32_t> shapeIndex_;
    std::shared_ptr<engine::Material> mergedStandard_, mergedUnlit_;
};

}  // namespace content
