/*
 * Keeps terrain heights and paint weights in flat row-major arrays and answers queries about them
 * by grid index, local position or world position. The world queries subtract the terrain object's
 * position and hand the rest to the shared data, so the object's rotation and scale play no part.
 * Reads outside a grid use its nearest edge cell, while writes there are dropped.
 */
#include "engine/physics/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {

void TerrainData::SetResolution(int resolution, float value) {
    // Two samples per side is the least that forms a cell, which the interpolation relies on.
    heightmapResolution = std::max(2, resolution);
    heights.assign(static_cast<size_t>(heightmapResolution) * heightmapResolution, value);
}

float TerrainData::GetHeight(int x, int z) const {
    if (heights.empty()) return 0.0f;
    int r = heightmapResolution;
    x = std::clamp(x, 0, r - 1);
    z = std::clamp(z, 0, r - 1);
    size_t i = static_cast<size_t>(z) * r + x;
    // The resolution and the array are separate public fields, so the index is also checked
    // against the real array size.
    return i < heights.size() ? heights[i] : 0.0f;
}

void TerrainData::SetHeight(int x, int z, float value) {
    int r = heightmapResolution;
    // Clamping as the getter does would overwrite an edge sample.
    if (x < 0 || z < 0 || x >= r || z >= r) return;
    size_t i = static_cast<size_t>(z) * r + x;
    if (i < heights.size()) heights[i] = value;
}

void TerrainData::SetAlphamapResolution(int width, int height) {
    alphamapWidth = std::max(1, width);
    alphamapHeight = std::max(1, height);
    // Without layers one weight per cell is still stored. The layer count sets the stride of the
    // array, so call this again after changing it.
    int layers = std::max(1, alphamapLayers());
    alphamaps.assign(static_cast<size_t>(alphamapWidth) * alphamapHeight * layers, 0.0f);
    // Steps from cell to cell: with 3 layers it sets indices 0, 3, 6 and so on.
    for (size_t i = 0; i < alphamaps.size(); i += layers)
        alphamaps[i] = 1.0f;
}

float TerrainData::GetAlphamap(int x, int y, int layer) const {
    int layers = alphamapLayers();
    if (layer < 0 || layer >= layers) return 0.0f;
    x = std::clamp(x, 0, alphamapWidth - 1);
    y = std::clamp(y, 0, alphamapHeight - 1);
    // With width 4 and 3 layers, cell (2, 1) layer 1 is at (4 + 2) * 3 + 1 = 19.
    size_t i = (static_cast<size_t>(y) * alphamapWidth + x) * layers + layer;
    return i < alphamaps.size() ? alphamaps[i] : 0.0f;
}

void TerrainData::SetAlphamap(int x, int y, int layer, float weight) {
    int layers = alphamapLayers();
    if (layer < 0 || layer >= layers || x < 0 || y < 0 || x >= alphamapWidth || y >= alphamapHeight)
        return;
    size_t i = (static_cast<size_t>(y) * alphamapWidth + x) * layers + layer;
    if (i < alphamaps.size()) alphamaps[i] = weight;
}

float TerrainData::GetInterpolatedHeight(float localX, float localZ) const {
    int r = heightmapResolution;
    if (r < 2 || heights.empty() || size.x <= 0 || size.z <= 0) return 0.0f;
    float gx = std::clamp(localX / size.x, 0.0f, 1.0f) * (r - 1);
    float gz = std::clamp(localZ / size.z, 0.0f, 1.0f) * (r - 1);
    // On the far edge the last cell is used with fraction 1: for 5 samples gx is 4, so x0 is 3 and
    // fx is 1, and x0 + 1 stays on the grid.
    int x0 = std::min(static_cast<int>(gx), r - 2);
    int z0 = std::min(static_cast<int>(gz), r - 2);
    float fx = gx - x0, fz = gz - z0;
    // Split each cell along the same diagonal as the collision field (x0,z0)-(x0+1,z0+1).
    float h00 = GetHeight(x0, z0), h10 = GetHeight(x0 + 1, z0);
    float h01 = GetHeight(x0, z0 + 1), h11 = GetHeight(x0 + 1, z0 + 1);
    // Each triangle is a plane through its three corners, and both agree on the diagonal. With h10
    // = 1, the others 0, fx = 0.75 and fz = 0.25, the first gives 0.75 - 0.25 = 0.5.
    float h = fx >= fz ? h00 + (h10 - h00) * fx + (h11 - h10) * fz
                       : h00 + (h01 - h00) * fz + (h11 - h01) * fx;
    return h * size.y;
}

Terrain* Terrain::activeTerrain() {
    return FindObjectOfType<Terrain>();
}

Vector3 Terrain::GetPosition() const {
    return transform()->position();
}

float Terrain::SampleHeight(const Vector3& worldPosition) const {
    if (!terrainData) return 0.0f;
    Vector3 p = GetPosition();
    return terrainData->GetInterpolatedHeight(worldPosition.x - p.x, worldPosition.z - p.z);
}

void Terrain::WorldToAlphamapCell(const Vector3& worldPosition, int& x, int& y) const {
    // Set first so that the early return leaves a defined cell.
    x = y = 0;
    if (!terrainData || terrainData->size.x <= 0 || terrainData->size.z <= 0) return;
    const TerrainData& d = *terrainData;
    Vector3 p = GetPosition();
    // With the terrain at x = 10, 100 m wide and 50 cells, world x = 35 gives 12.5, hence cell 12.
    float fx = (worldPosition.x - p.x) / d.size.x * d.alphamapWidth;
    float fy = (worldPosition.z - p.z) / d.size.z * d.alphamapHeight;
    // Truncate like a cast, then stay on the grid: off-terrain wheels read the edge cell.
    x = std::isfinite(fx) ? static_cast<int>(std::clamp(fx, -1.0f, 1e9f)) : 0;
    // Bounded before the cast, because converting a float beyond the int range is undefined.
    y = std::isfinite(fy) ? static_cast<int>(std::clamp(fy, -1.0f, 1e9f)) : 0;
    x = std::clamp(x, 0, d.alphamapWidth - 1);
    y = std::clamp(y, 0, d.alphamapHeight - 1);
}

std::vector<float> Terrain::GetTextureMix(const Vector3& worldPosition) const {
    if (!terrainData) return {};
    int x, y;
    WorldToAlphamapCell(worldPosition, x, y);
    std::vector<float> mix(terrainData->alphamapLayers());
    for (int layer = 0; layer < static_cast<int>(mix.size()); ++layer)
        mix[layer] = terrainData->GetAlphamap(x, y, layer);
    return mix;
}

int Terrain::GetDominantLayer(const Vector3& worldPosition) const {
    std::vector<float> mix = GetTextureMix(worldPosition);
    int best = 0;
    float max = 0.0f;
    // Strictly greater keeps the first of equal weights. An empty mix also yields 0, so the result
    // may name a layer that does not exist.
    for (int i = 0; i < static_cast<int>(mix.size()); ++i)
        if (mix[i] > max) {
            max = mix[i];
            best = i;
        }
    return best;
}

}  // namespace engine
