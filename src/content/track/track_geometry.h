#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "content/mesh/mesh_data.h"
#include "content/track/track_layout.h"
#include "engine/core/math.h"

namespace content {

/// The land around a track as a height grid with four surface layers per cell.
struct TerrainGrid {
    /// Surface layers, in this order, in `weights`.
    enum Layer { Asphalt = 0, Grass = 1, Dirt = 2, Sand = 3, kLayers = 4 };
    engine::Vector2 origin;  ///< world x and z of cell (0, 0)
    float cellSize = 3.0f;   ///< metres
    int countX = 0, countZ = 0;
    std::vector<float> heights;  ///< world heights, countX × countZ, row by row along z
    std::vector<std::array<float, kLayers>> weights;  ///< per cell, summing to 1
    float minHeight = 0.0f, maxHeight = 0.0f;

    float Height(int x, int z) const { return heights[static_cast<size_t>(z * countX + x)]; }
    /// Height at a world position, interpolated; clamped to the grid's edge.
    float HeightAt(float x, float z) const;
    /// The heaviest layer at a world position.
    Layer LayerAt(float x, float z) const;
};

/// Builds the road, its markings, kerbs, barriers and the land of a track from its layout.
class TrackGeometry {
  public:
    /// Barrier wall height above the ground, metres.
    static constexpr float kBarrierHeight = 1.1f;
    static constexpr float kBarrierThickness = 0.5f;
    /// Kerb width outside the road edge, metres.
    static constexpr float kKerbWidth = 1.2f;

    explicit TrackGeometry(const TrackLayout& layout);

    MeshData road;                  ///< the asphalt, u across 0..1, v along in road widths
    MeshData markings;              ///< white edge lines and the finish line, just above the road
    MeshData centreDashes;          ///< dashed centre line
    std::array<MeshData, 2> kerbs;  ///< red and white blocks, alternating
    MeshData barriers;              ///< both walls
    MeshData gantry;                ///< the start and finish gantry over the line
    TerrainGrid terrain;
    float seaLevel = 0.0f;
    bool hasSea = false;

    /// Plain-word faults (empty when sound): valid meshes, no barrier vertex on the road,
    /// the terrain below the road surface along the whole lap.
    std::vector<std::string> Check(const TrackLayout& layout) const;

  private:
    void BuildRoad(const TrackLayout& layout);
    void BuildKerbs(const TrackLayout& layout);
    void BuildBarriers(const TrackLayout& layout);
    void BuildGantry(const TrackLayout& layout);
    void BuildTerrain(const TrackLayout& layout);
};

}  // namespace content
