// The land drawn in chunks: the finest level is the grid itself, and no two levels of
// neighbouring chunks leave a gap the skirts do not close.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "content/track/terrain_chunks.h"

namespace {

using namespace content;
using engine::Vector3;

/// Rolling hills with a cliff across them: coarse levels miss both by metres.
TerrainGrid Land(int count, bool flat = false) {
    TerrainGrid g;
    g.origin = {-40.0f, 15.0f};
    g.cellSize = 2.5f;
    g.countX = g.countZ = count;
    for (int z = 0; z < count; ++z)
        for (int x = 0; x < count; ++x)
            g.heights.push_back(flat ? 4.0f
                                     : 8.0f * std::sin(x * 0.7f) * std::cos(z * 0.45f) +
                                           (x > count / 2 ? 5.0f : 0.0f));
    return g;
}

/// The whole land as one mesh, a vertex per grid point, as it was drawn before chunks.
MeshData WholeLand(const TerrainGrid& g) {
    MeshData m;
    for (int z = 0; z < g.countZ; ++z)
        for (int x = 0; x < g.countX; ++x)
            m.Vertex(
                Vector3(g.origin.x + x * g.cellSize, g.Height(x, z), g.origin.y + z * g.cellSize),
                engine::Vec3::up, {0, 0});
    for (int z = 0; z + 1 < g.countZ; ++z)
        for (int x = 0; x + 1 < g.countX; ++x) {
            const auto a = static_cast<uint32_t>(z * g.countX + x);
            const auto b = a + 1, d = a + static_cast<uint32_t>(g.countX), c = d + 1;
            m.Quad(a, d, c, b, engine::Vec3::up);
        }
    m.ComputeNormals();
    return m;
}

using Tri = std::array<std::tuple<float, float, float>, 3>;

/// A triangle with its corners in winding order, starting from the smallest.
Tri Key(const Vector3& a, const Vector3& b, const Vector3& c) {
    Tri t{std::tuple{a.x, a.y, a.z}, std::tuple{b.x, b.y, b.z}, std::tuple{c.x, c.y, c.z}};
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

bool OnGrid(const TerrainGrid& g, const Vector3& p) {
    const int x = static_cast<int>(std::lround((p.x - g.origin.x) / g.cellSize));
    const int z = static_cast<int>(std::lround((p.z - g.origin.y) / g.cellSize));
    return std::abs(p.y - g.Height(x, z)) < 1e-4f;
}

TEST(TerrainChunks, TheFinestLevelsTogetherAreTheWholeGridFacingUp) {
    // 45 points: 44 cells, so the last chunk of each row is narrower than the others.
    const TerrainGrid g = Land(45);
    const auto chunks = BuildTerrainChunks(g, 16, 3);
    ASSERT_EQ(chunks.size(), 9u);
    std::multiset<Tri> whole, pieces;
    const MeshData all = WholeLand(g);
    for (size_t i = 0; i < all.indices.size(); i += 3)
        whole.insert(Key(all.positions[all.indices[i]], all.positions[all.indices[i + 1]],
                         all.positions[all.indices[i + 2]]));
    for (const auto& c : chunks) {
        ASSERT_EQ(c.levels.size(), 3u);
        const MeshData& m = c.levels[0];
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const Vector3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                          d = m.positions[m.indices[i + 2]];
            // Skirt triangles reach below the surface; the rest is the surface itself.
            if (OnGrid(g, a) && OnGrid(g, b) && OnGrid(g, d)) pieces.insert(Key(a, b, d));
        }
        for (size_t v = 0; v < m.positions.size(); ++v)
            if (OnGrid(g, m.positions[v])) {
                const int x = static_cast<int>(std::lround((m.positions[v].x - g.origin.x) / 2.5f));
                const int z = static_cast<int>(std::lround((m.positions[v].z - g.origin.y) / 2.5f));
                EXPECT_NEAR(glm::distance(m.normals[v], all.normals[z * g.countX + x]), 0.0f, 1e-5f)
                    << "every level is lit with the full grid's normals";
            }
    }
    EXPECT_EQ(pieces, whole);
}

TEST(TerrainChunks, SkirtsCloseTheGapBetweenAnyTwoLevelsOfNeighbours) {
    const TerrainGrid g = Land(45);
    const auto chunks = BuildTerrainChunks(g, 16, 4);
    int edgesChecked = 0;
    for (const auto& a : chunks)
        for (const auto& b : chunks) {
            // b is a's neighbour to +x or to +z.
            const bool right = b.x0 == a.x1 && b.z0 == a.z0;
            const bool above = b.z0 == a.z1 && b.x0 == a.x0;
            if (!right && !above) continue;
            ++edgesChecked;
            for (int la = 0; la < 4; ++la)
                for (int lb = 0; lb < 4; ++lb)
                    for (int t = right ? a.z0 : a.x0; t <= (right ? a.z1 : a.x1); ++t) {
                        const int x = right ? a.x1 : t, z = right ? t : a.z1;
                        const float gap = std::abs(TerrainLevelHeight(g, a, la, x, z) -
                                                   TerrainLevelHeight(g, b, lb, x, z));
                        EXPECT_LE(gap, a.skirt) << "levels " << la << " and " << lb;
                    }
        }
    EXPECT_EQ(edgesChecked, 12);
    // Under every point of an inner edge hangs a skirt that deep; the outer border has none.
    for (const auto& c : chunks)
        for (const MeshData& m : c.levels) {
            std::set<std::tuple<float, float, float>> points;
            for (const auto& p : m.positions)
                points.insert({p.x, p.y, p.z});
            for (const auto& p : m.positions) {
                if (!OnGrid(g, p)) continue;
                const float x = (p.x - g.origin.x) / g.cellSize,
                            z = (p.z - g.origin.y) / g.cellSize;
                const bool inner = (std::lround(x) == c.x0 && c.x0 > 0) ||
                                   (std::lround(x) == c.x1 && c.x1 < g.countX - 1) ||
                                   (std::lround(z) == c.z0 && c.z0 > 0) ||
                                   (std::lround(z) == c.z1 && c.z1 < g.countZ - 1);
                EXPECT_EQ(points.count({p.x, p.y - c.skirt, p.z}), inner ? 1u : 0u)
                    << "at " << p.x << ", " << p.z;
            }
            // Skirts face out of the chunk, towards the neighbour from whose side a gap shows.
            const Vector3 centre(g.origin.x + (c.x0 + c.x1) * 0.5f * g.cellSize, 0,
                                 g.origin.y + (c.z0 + c.z1) * 0.5f * g.cellSize);
            for (size_t i = 0; i < m.indices.size(); i += 3) {
                const Vector3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                              d = m.positions[m.indices[i + 2]];
                if (OnGrid(g, a) && OnGrid(g, b) && OnGrid(g, d)) continue;
                const Vector3 face = glm::cross(b - a, d - a);
                Vector3 out = (a + b + d) / 3.0f - centre;
                out.y = 0;
                EXPECT_GT(glm::dot(face, out), 0.0f);
            }
        }
}

TEST(TerrainChunks, CoarserLevelsWaitUntilTheirErrorLooksSmall) {
    const float angle = 0.003f;
    for (bool flat : {true, false}) {
        const auto chunks = BuildTerrainChunks(Land(33, flat), 32, 4);
        ASSERT_EQ(chunks.size(), 1u);
        const auto& c = chunks.front();
        const auto from = TerrainLevelDistances(c, angle);
        ASSERT_EQ(from.size(), 4u);
        EXPECT_EQ(from[0], 0.0f);
        EXPECT_NEAR(c.errors[0], 0.0f, 1e-4f);
        for (size_t k = 1; k < from.size(); ++k) {
            EXPECT_GE(from[k], from[k - 1]);
            EXPECT_LE(c.errors[k], angle * from[k] + 1e-4f) << "level " << k;
            if (flat) {
                EXPECT_NEAR(c.errors[k], 0.0f, 1e-4f);
            }
        }
        if (!flat) {
            EXPECT_GT(from[3], 1000.0f) << "a coarse cliff is never drawn near";
        }
    }
}

// A level is measured for its bounds and counts without being made; the figures must be the
// made mesh's to the bit, for chunks inside, along the border and in the corners, at every
// level, including the short chunks at the far edges.
TEST(TerrainChunks, AMeasuredLevelSpansAndHoldsWhatItsMeshDoes) {
    const TerrainGrid g = Land(45);
    const auto chunks = BuildTerrainChunks(g, 16, 4);
    ASSERT_EQ(chunks.size(), 9u);
    for (const TerrainChunk& c : chunks)
        for (int level = 0; level < static_cast<int>(c.levels.size()); ++level) {
            const MeshData& m = c.levels[static_cast<size_t>(level)];
            Vector3 lo, hi;
            m.Bounds(&lo, &hi);
            const TerrainLevelShape shape = MeasureTerrainLevel(g, c, level);
            const std::string at = std::to_string(c.x0) + "," + std::to_string(c.z0) + " level " +
                                   std::to_string(level);
            EXPECT_EQ(shape.vertices, static_cast<int>(m.positions.size())) << at;
            EXPECT_EQ(shape.indices, m.indices.size()) << at;
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(shape.lo[a], lo[a]) << at << " axis " << a;
                EXPECT_EQ(shape.hi[a], hi[a]) << at << " axis " << a;
            }
        }
}

}  // namespace
