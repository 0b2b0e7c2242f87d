#pragma once

#include <vector>

#include "content/mesh/mesh_data.h"
#include "content/track/track_geometry.h"

namespace content {

/// One square piece of the land's drawn surface, with its levels of detail. Level k samples
/// every 2^k-th point of the grid (the chunk's last row and column always), so neighbouring
/// chunks share their edge points at every level; where two levels meet, the coarser edge
/// cuts a sliver off the finer one, and skirts hanging from the inner edges fill it.
struct TerrainChunk {
    /// The grid points covered, first and last (inclusive) along x and z.
    int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    /// The meshes, finest first, in the grid's world coordinates.
    std::vector<MeshData> levels;
    /// Per level, the largest height difference from the full grid over the chunk, metres.
    std::vector<float> errors;
    /// Per level, the largest height difference from the full grid along the inner edges.
    std::vector<float> edgeErrors;
    /// Depth of the skirts, metres: enough to close the gap to any level of any neighbour.
    float skirt = 0.0f;
};

/// Cuts the land into chunks of `cells` grid cells a side (smaller at the far edges), each
/// with `levels` levels of detail, lit with the smooth normals of the full grid. Every level has
/// skirts facing out of the chunk under the edges it shares with a neighbour (none along the
/// land's outer border).
std::vector<TerrainChunk> BuildTerrainChunks(const TerrainGrid& g, int cells, int levels);

/// The chunks `BuildTerrainChunks` makes, with their errors and skirts but no meshes.
std::vector<TerrainChunk> PlanTerrainChunks(const TerrainGrid& g, int cells, int levels);
/// The smooth normals of the full grid, per grid point, that every level is lit with.
std::vector<engine::Vector3> TerrainGridNormals(const TerrainGrid& g);
/// The mesh of one level of a planned chunk, as `BuildTerrainChunks` gives it.
MeshData BuildTerrainLevel(const TerrainGrid& g, const std::vector<engine::Vector3>& normals,
                           const TerrainChunk& chunk, int level);

/// What a level's mesh spans and holds, worked out without making it.
struct TerrainLevelShape {
    engine::Vector3 lo{0.0f}, hi{0.0f};
    int vertices = 0;
    uint32_t indices = 0;
};
/// The bounds and counts of `BuildTerrainLevel(g, normals, chunk, level)`'s mesh, exactly.
TerrainLevelShape MeasureTerrainLevel(const TerrainGrid& g, const TerrainChunk& chunk, int level);

/// Height of a chunk's level at grid point (x, z) (inside the chunk), as its triangles have it.
float TerrainLevelHeight(const TerrainGrid& g, const TerrainChunk& chunk, int level, int x, int z);

/// The distance from which a level may be drawn: where its error is at most `maxAngle`
/// radians seen from the camera (never nearer than the level before).
std::vector<float> TerrainLevelDistances(const TerrainChunk& chunk, float maxAngle);

}  // namespace content
