#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/shape_field.h"

namespace engine {

/// One paint layer of a terrain; `texture` names the texture the renderer splats and the key
/// surface tables match the ground against.
struct SplatPrototype {
    std::string texture;
};

/// Heights and layer weights of a terrain, shared between copies.
struct TerrainData {
    /// Width (x), height range (y) and length (z) of the terrain, metres.
    Vector3 size{100.0f, 10.0f, 100.0f};
    /// Samples per side of the square height grid (at least 2).
    int heightmapResolution = 2;
    /// heightmapResolution² heights, 0..1 of size.y, row by row: index = z * resolution + x.
    std::vector<float> heights;
    /// Cells of the layer-weight grid along x and along z.
    int alphamapWidth = 1;
    int alphamapHeight = 1;
    /// The paint layers; their count is the number of weights per alphamap cell.
    std::vector<SplatPrototype> splatPrototypes;
    /// alphamapWidth × alphamapHeight × layers weights: index = (y * width + x) * layers + layer,
    /// with y along z.
    std::vector<float> alphamaps;

    int alphamapLayers() const { return static_cast<int>(splatPrototypes.size()); }
    /// Resizes the height grid and sets every height to `value` (0..1).
    void SetResolution(int resolution, float value = 0.0f);
    /// Height sample at grid point (x, z), 0..1; indices are clamped to the grid.
    float GetHeight(int x, int z) const;
    void SetHeight(int x, int z, float value);
    /// Resizes the weight grid; every cell gets full weight on layer 0.
    void SetAlphamapResolution(int width, int height);
    /// Weight of `layer` at cell (x, y), 0..1; indices are clamped to the grid.
    float GetAlphamap(int x, int y, int layer) const;
    void SetAlphamap(int x, int y, int layer, float weight);
    /// Height in metres above the terrain's base at local position (x, z), bilinear between
    /// samples; positions off the terrain use the nearest edge.
    float GetInterpolatedHeight(float localX, float localZ) const;
};

/// A height-field landscape with painted layers. Its object's position is the terrain's corner;
/// the terrain spans +x and +z from there. Collision comes from a `TerrainCollider` on the same
/// object.
class Terrain final : public Component {
    ENGINE_COMPONENT(Terrain)
  public:
    /// Also the data of a `TerrainCollider` on the object that has none of its own.
    ShapeField<std::shared_ptr<TerrainData>> terrainData;

    /// The first active terrain of the loaded scenes, or null.
    static Terrain* activeTerrain();

    /// World position of the terrain's corner.
    Vector3 GetPosition() const;
    /// Height of the ground at a world position in metres above the terrain's base (its object's
    /// y); off the terrain the nearest edge counts.
    float SampleHeight(const Vector3& worldPosition) const;
    /// The alphamap cell under a world position: x from (world x − terrain x) / width ×
    /// alphamap width, y likewise along z, truncated and kept inside the grid so that positions
    /// off the terrain read the edge cell instead of memory outside it.
    void WorldToAlphamapCell(const Vector3& worldPosition, int& x, int& y) const;
    /// The layer weights of the 1 × 1 alphamap block under a world position, one per layer.
    std::vector<float> GetTextureMix(const Vector3& worldPosition) const;
    /// Index of the layer with the largest weight there (the first on ties, 0 when all are 0).
    int GetDominantLayer(const Vector3& worldPosition) const;
};

}  // namespace engine
