#include "content/track/terrain_chunks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/parallel_rows.h"

namespace content {

using namespace engine;

namespace {

/// Grid indices a level samples between `a` and `b`: every `step`-th, and `b` itself.
std::vector<int> Samples(int a, int b, int step) {
    std::vector<int> out;
    for (int i = a; i < b; i += step)
        out.push_back(i);
    out.push_back(b);
    return out;
}

/// The cell of `samples` holding `v` and the fraction across it.
void Locate(const std::vector<int>& samples, int v, size_t& cell, float& t) {
    auto it = std::upper_bound(samples.begin(), samples.end(), v);
    size_t i = it == samples.begin() ? 0 : static_cast<size_t>(it - samples.begin()) - 1;
    if (i + 1 >= samples.size()) i = samples.size() - 2;
    cell = i;
    t = static_cast<float>(v - samples[i]) / static_cast<float>(samples[i + 1] - samples[i]);
}

Vector3 GridPoint(const TerrainGrid& g, int x, int z) {
    return Vector3(g.origin.x + static_cast<float>(x) * g.cellSize, g.Height(x, z),
                   g.origin.y + static_cast<float>(z) * g.cellSize);
}

Vector2 GridUv(const TerrainGrid& g, int x, int z) {
    return {static_cast<float>(x) / static_cast<float>(g.countX - 1),
            static_cast<float>(z) / static_cast<float>(g.countZ - 1)};
}

float LevelHeightAt(const TerrainGrid& g, const std::vector<int>& xs, const std::vector<int>& zs,
                    int x, int z) {
    size_t i = 0, j = 0;
    float u = 0, v = 0;
    Locate(xs, x, i, u);
    Locate(zs, z, j, v);
    const float h00 = g.Height(xs[i], zs[j]), h10 = g.Height(xs[i + 1], zs[j]);
    const float h01 = g.Height(xs[i], zs[j + 1]), h11 = g.Height(xs[i + 1], zs[j + 1]);
    // Each cell is split along its diagonal from (x0, z0) to (x1, z1), as the mesh has it.
    if (u >= v) return h00 + u * (h10 - h00) + v * (h11 - h10);
    return h00 + v * (h01 - h00) + u * (h11 - h01);
}

/// Smooth normals of the full grid: each vertex sums the (area-weighted, upward) normals of
/// the triangles round it, every cell split along its diagonal from (x, z) to (x + 1, z + 1).
std::vector<Vector3> GridNormals(const TerrainGrid& g) {
    std::vector<Vector3> n(static_cast<size_t>(g.countX) * static_cast<size_t>(g.countZ),
                           Vector3(0.0f));
    auto at = [&](int x, int z) -> Vector3& { return n[static_cast<size_t>(z * g.countX + x)]; };
    auto add = [&](int ax, int az, int bx, int bz, int cx, int cz) {
        const Vector3 a = GridPoint(g, ax, az), b = GridPoint(g, bx, bz), c = GridPoint(g, cx, cz);
        Vector3 f = Vec3::Cross(b - a, c - a);
        if (f.y < 0.0f) f = -f;
        at(ax, az) += f;
        at(bx, bz) += f;
        at(cx, cz) += f;
    };
    for (int z = 0; z + 1 < g.countZ; ++z)
        for (int x = 0; x + 1 < g.countX; ++x) {
            add(x, z, x, z + 1, x + 1, z + 1);
            add(x, z, x + 1, z + 1, x + 1, z);
        }
    for (auto& v : n)
        v = Vec3::Normalize(v);
    return n;
}

}  // namespace

float TerrainLevelHeight(const TerrainGrid& g, const TerrainChunk& chunk, int level, int x, int z) {
    const int step = 1 << level;
    return LevelHeightAt(g, Samples(chunk.x0, chunk.x1, step), Samples(chunk.z0, chunk.z1, step), x,
                         z);
}

std::vector<Vector3> TerrainGridNormals(const TerrainGrid& g) {
    return GridNormals(g);
}

std::vector<TerrainChunk> PlanTerrainChunks(const TerrainGrid& g, int cells, int levels) {
    std::vector<TerrainChunk> chunks;
    if (g.countX < 2 || g.countZ < 2) return chunks;
    cells = std::max(cells, 1);
    levels = std::max(levels, 1);
    for (int z0 = 0; z0 + 1 < g.countZ; z0 += cells)
        for (int x0 = 0; x0 + 1 < g.countX; x0 += cells) {
            TerrainChunk c;
            c.x0 = x0;
            c.z0 = z0;
            c.x1 = std::min(x0 + cells, g.countX - 1);
            c.z1 = std::min(z0 + cells, g.countZ - 1);
            chunks.push_back(std::move(c));
        }
    // Each chunk's errors read the grid alone, so the chunks are measured side by side.
    engine::ParallelRows(static_cast<int>(chunks.size()), [&](int k) {
        TerrainChunk& c = chunks[static_cast<size_t>(k)];
        for (int level = 0; level < levels; ++level) {
            const int step = 1 << level;
            const auto xs = Samples(c.x0, c.x1, step), zs = Samples(c.z0, c.z1, step);
            float error = 0.0f, edgeError = 0.0f;
            for (int z = c.z0; z <= c.z1; ++z)
                for (int x = c.x0; x <= c.x1; ++x) {
                    const float e = std::abs(LevelHeightAt(g, xs, zs, x, z) - g.Height(x, z));
                    error = std::max(error, e);
                    const bool inner =
                        (x == c.x0 && c.x0 > 0) || (x == c.x1 && c.x1 < g.countX - 1) ||
                        (z == c.z0 && c.z0 > 0) || (z == c.z1 && c.z1 < g.countZ - 1);
                    if (inner) edgeError = std::max(edgeError, e);
                }
            c.errors.push_back(error);
            c.edgeErrors.push_back(edgeError);
        }
    });
    float maxEdgeError = 0.0f;
    for (const TerrainChunk& c : chunks)
        for (float e : c.edgeErrors)
            maxEdgeError = std::max(maxEdgeError, e);
    // Two neighbours' edges part by at most the sum of their edge errors; a little more for
    // the depth precision far away.
    const float skirt = 2.0f * maxEdgeError + 0.25f;
    for (TerrainChunk& c : chunks)
        c.skirt = skirt;
    return chunks;
}

TerrainLevelShape MeasureTerrainLevel(const TerrainGrid& g, const TerrainChunk& c, int level) {
    const int step = 1 << level;
    const auto xs = Samples(c.x0, c.x1, step), zs = Samples(c.z0, c.z1, step);
    TerrainLevelShape shape;
    bool first = true;
    auto take = [&](const Vector3& p) {
        if (first) shape.lo = shape.hi = p;
        first = false;
        shape.lo = glm::min(shape.lo, p);
        shape.hi = glm::max(shape.hi, p);
    };
    const Vector3 down(0.0f, c.skirt, 0.0f);
    const size_t w = xs.size(), h = zs.size();
    for (size_t j = 0; j < h; ++j)
        for (size_t i = 0; i < w; ++i) {
            const Vector3 p = GridPoint(g, xs[i], zs[j]);
            take(p);
            // The skirts hang from the inner edges' points (a corner's twice, alike).
            const bool hung = (j == 0 && c.z0 > 0) || (j + 1 == h && c.z1 < g.countZ - 1) ||
                              (i == 0 && c.x0 > 0) || (i + 1 == w && c.x1 < g.countX - 1);
            if (hung) take(p - down);
        }
    // The grid's quads, then per hung edge two points and a quad for each of its segments.
    const int edges = (c.z0 > 0) + (c.z1 < g.countZ - 1);
    const int sides = (c.x0 > 0) + (c.x1 < g.countX - 1);
    const auto segmentsX = static_cast<int>(w) - 1, segmentsZ = static_cast<int>(h) - 1;
    shape.vertices = static_cast<int>(w * h) + 2 * (edges * segmentsX + sides * segmentsZ);
    shape.indices =
        static_cast<uint32_t>(6 * (segmentsX * segmentsZ + edges * segmentsX + sides * segmentsZ));
    return shape;
}

MeshData BuildTerrainLevel(const TerrainGrid& g, const std::vector<Vector3>& normals,
                           const TerrainChunk& c, int level) {
    auto normalAt = [&](int x, int z) { return normals[static_cast<size_t>(z * g.countX + x)]; };
    const int step = 1 << level;
    const auto xs = Samples(c.x0, c.x1, step), zs = Samples(c.z0, c.z1, step);
    const auto w = static_cast<uint32_t>(xs.size());
    MeshData m;
    for (int z : zs)
        for (int x : xs)
            m.Vertex(GridPoint(g, x, z), normalAt(x, z), GridUv(g, x, z));
    for (uint32_t j = 0; j + 1 < zs.size(); ++j)
        for (uint32_t i = 0; i + 1 < w; ++i) {
            const uint32_t a = j * w + i, b = a + 1, d = a + w, cc = d + 1;
            m.Quad(a, d, cc, b, Vec3::up);
        }
    const float skirt = c.skirt;
    // A gap shows only from the lower side, the neighbour's: where this chunk's edge is the
    // higher one its skirt fills the gap, seen from outside; where it is the lower one the
    // neighbour's skirt does. So each skirt faces out of its chunk.
    auto hang = [&](std::vector<uint32_t> top, const Vector3& outward) {
        for (size_t k = 0; k + 1 < top.size(); ++k) {
            const uint32_t a = top[k], b = top[k + 1];
            const Vector3 down(0.0f, skirt, 0.0f);
            const uint32_t a2 = m.Vertex(m.positions[a] - down, m.normals[a], m.uvs[a]);
            const uint32_t b2 = m.Vertex(m.positions[b] - down, m.normals[b], m.uvs[b]);
            m.Quad(a, b, b2, a2, outward);
        }
    };
    std::vector<uint32_t> edge;
    if (c.z0 > 0) {
        edge.clear();
        for (uint32_t i = 0; i < w; ++i)
            edge.push_back(i);
        hang(edge, Vector3(0, 0, -1));
    }
    if (c.z1 < g.countZ - 1) {
        edge.clear();
        for (uint32_t i = 0; i < w; ++i)
            edge.push_back(static_cast<uint32_t>(zs.size() - 1) * w + i);
        hang(edge, Vector3(0, 0, 1));
    }
    if (c.x0 > 0) {
        edge.clear();
        for (uint32_t j = 0; j < zs.size(); ++j)
            edge.push_back(j * w);
        hang(edge, Vector3(-1, 0, 0));
    }
    if (c.x1 < g.countX - 1) {
        edge.clear();
        for (uint32_t j = 0; j < zs.size(); ++j)
            edge.push_back(j * w + w - 1);
        hang(edge, Vector3(1, 0, 0));
    }
    return m;
}

std::vector<TerrainChunk> BuildTerrainChunks(const TerrainGrid& g, int cells, int levels) {
    std::vector<TerrainChunk> chunks = PlanTerrainChunks(g, cells, levels);
    if (chunks.empty()) return chunks;
    // Normals of the full grid for every level, so that light falls alike near and far.
    const std::vector<Vector3> normals = GridNormals(g);
    for (TerrainChunk& c : chunks)
        for (int level = 0; level < static_cast<int>(c.errors.size()); ++level)
            c.levels.push_back(BuildTerrainLevel(g, normals, c, level));
    return chunks;
}

std::vector<float> TerrainLevelDistances(const TerrainChunk& chunk, float maxAngle) {
    std::vector<float> out;
    float previous = 0.0f;
    for (size_t level = 0; level < chunk.errors.size(); ++level) {
        float d = level == 0 ? 0.0f : chunk.errors[level] / std::max(maxAngle, 1e-6f);
        // Each step coarser waits a little longer even on flat land, where the light across
        // a long triangle shows before its shape does.
        d = std::max({d, previous, 40.0f * static_cast<float>(level)});
        out.push_back(d);
        previous = d;
    }
    return out;
}

}  // namespace content
