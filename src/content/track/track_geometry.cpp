#include "content/track/track_geometry.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "engine/core/log.h"
#include "engine/core/parallel_rows.h"

namespace content {
namespace {

using engine::Vector2;
using engine::Vector3;
namespace Vec3 = engine::Vec3;
namespace Mathf = engine::Mathf;

// The result has no vertical part even on banked or climbing road, because the cross product with
// world up is horizontal: forward (0, 0, 1) gives (1, 0, 0). The forward direction must not be
// vertical, or there is nothing to normalise.
Vector3 FlatRight(const CentrelineSample& c) {
    return Vec3::Normalize(Vec3::Cross(Vec3::up, c.forward));
}

/// Four floats worked on side by side.
using Lanes = float __attribute__((vector_size(16)));

Lanes Splat(float f) {
    return Lanes{f, f, f, f};
}

/// Square roots, lane by lane, as exact as `std::sqrt`.
Lanes Sqrt(Lanes v) {
#if defined(__SSE2__)
    return reinterpret_cast<Lanes>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#elif defined(__aarch64__) && defined(__ARM_NEON)
    return reinterpret_cast<Lanes>(vsqrtq_f32(reinterpret_cast<float32x4_t>(v)));
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

/// The far land's height at four points of one row (`x[i]`, `z`): the road heights of `coarse`
/// weighted by the inverse cube of their distance, softened by 40 m. Each lane does exactly the
/// operations of a one-point sum, in the same order (square root and division are exact), so
/// the heights are the same bit for bit as when worked out one by one.
void FarHeights(const std::vector<Vector3>& coarse, const float x[4], float z, float out[4]) {
    const Lanes px{x[0], x[1], x[2], x[3]};
    const Lanes pz = Splat(z);
    Lanes far = Splat(0.0f), wsum = Splat(0.0f);
    for (const auto& q : coarse) {
        const Lanes dx = Splat(q.x) - px, dz = Splat(q.z) - pz;
        const Lanes r2 = dx * dx + dz * dz + Splat(1600.0f);
        const Lanes w = Splat(1.0f) / (r2 * Sqrt(r2));
        far += Splat(q.y) * w;
        wsum += w;
    }
    const Lanes height = far / wsum;
    for (int i = 0; i < 4; ++i)
        out[i] = height[i];
}

/// Adds a ribbon along the lap between two lateral offsets, `lift` metres above the road
/// surface; pieces are kept where `keep(distance)` holds (dashes, kerb blocks).
template <class Keep>
void Ribbon(MeshData& m, const Centreline& line, float from, float to, float lift, Keep keep,
            float uvScale) {
    const auto& s = line.samples();
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& a = s[i];
        const auto& b = s[(i + 1) % n];
        // Testing the middle of the piece means a dash starts and ends on whole pieces, with no
        // cutting at the exact distance.
        float mid = a.distance + line.spacing() * 0.5f;
        if (!keep(mid)) continue;
        // The far coordinate is the near one plus the spacing, not b.distance, which falls back to
        // the start of the lap on the closing piece and would squeeze the whole texture into it.
        float va = a.distance / uvScale, vb = (a.distance + line.spacing()) / uvScale;
        uint32_t i0 = m.Vertex(a.position + a.right * from + a.up * lift, a.up, {0, va});
        uint32_t i1 = m.Vertex(a.position + a.right * to + a.up * lift, a.up, {1, va});
        uint32_t i2 = m.Vertex(b.position + b.right * to + b.up * lift, b.up, {1, vb});
        uint32_t i3 = m.Vertex(b.position + b.right * from + b.up * lift, b.up, {0, vb});
        m.Quad(i0, i1, i2, i3, a.up);
    }
}

}  // namespace

// Blends the four surrounding grid points, first along x, then along z. Positions outside the grid
// take the height of its border, and a grid too small to hold one cell gives 0.
float TerrainGrid::HeightAt(float x, float z) const {
    if (countX < 2 || countZ < 2) return 0.0f;
    // The small step back from the last point keeps ix + 1 inside the grid: with countX = 5, fx
    // stops at 3.999, so ix is 3 and its neighbour is 4. The z axis works alike, with origin.y
    // holding world z.
    float fx =
        Mathf::Clamp((x - origin.x) / cellSize, 0.0f, static_cast<float>(countX - 1) - 1e-3f);
    float fz =
        Mathf::Clamp((z - origin.y) / cellSize, 0.0f, static_cast<float>(countZ - 1) - 1e-3f);
    int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
    float h00 = Height(ix, iz), h10 = Height(ix + 1, iz);
    float h01 = Height(ix, iz + 1), h11 = Height(ix + 1, iz + 1);
    return (h00 * (1 - tx) + h10 * tx) * (1 - tz) + (h01 * (1 - tx) + h11 * tx) * tz;
}

// Looks at the nearest grid point without blending and returns its heaviest layer. A tie goes to
// the lower layer index, since a later one must be strictly heavier.
TerrainGrid::Layer TerrainGrid::LayerAt(float x, float z) const {
    if (weights.empty()) return Grass;
    int ix = Mathf::Clamp(static_cast<int>(std::lround((x - origin.x) / cellSize)), 0, countX - 1);
    int iz = Mathf::Clamp(static_cast<int>(std::lround((z - origin.y) / cellSize)), 0, countZ - 1);
    const auto& w = weights[static_cast<size_t>(iz * countX + ix)];
    int best = 0;
    for (int k = 1; k < kLayers; ++k)
        if (w[static_cast<size_t>(k)] > w[static_cast<size_t>(best)]) best = k;
    return static_cast<Layer>(best);
}

// A centreline of fewer than 8 samples leaves the meshes and the land unbuilt.
TrackGeometry::TrackGeometry(const TrackLayout& layout) {
    if (layout.line().samples().size() < 8) return;
    BuildRoad(layout);
    BuildKerbs(layout);
    BuildBarriers(layout);
    BuildGantry(layout);
    BuildTerrain(layout);
}

void TrackGeometry::BuildRoad(const TrackLayout& layout) {
    const Centreline& line = layout.line();
    const auto& s = line.samples();
    const size_t n = s.size();
    constexpr int kAcross = 4;
    // One extra row closes the loop with its own texture coordinate, so the seam does not smear.
    for (size_t i = 0; i <= n; ++i) {
        // Row n repeats the position of sample 0, while its v comes from the full lap length
        // instead of 0. The texture repeats every 12 m.
        const auto& c = s[i % n];
        float v = (i == n ? line.Length() : c.distance) / 12.0f;
        for (int k = 0; k <= kAcross; ++k) {
            float u = static_cast<float>(k) / kAcross;
            road.Vertex(c.position + c.right * ((u - 0.5f) * c.width), c.up, {u, v});
        }
    }
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < kAcross; ++k) {
            // Each row holds kAcross + 1 = 5 vertices, so i = 2, k = 1 gives a = 11, b = 12, d =
            // 16, c = 17. This relies on the road mesh being empty beforehand, as indices count
            // from 0.
            uint32_t a = static_cast<uint32_t>(i * (kAcross + 1) + static_cast<size_t>(k));
            uint32_t b = a + 1, d = a + kAcross + 1, c = d + 1;
            road.Quad(a, b, c, d, s[i].up);
        }

    for (float sign : {-1.0f, 1.0f}) {
        // Edge lines follow the width; a ribbon per sample keeps them on the road.
        const auto& ss = line.samples();
        for (size_t i = 0; i < n; ++i) {
            const auto& a = ss[i];
            const auto& b = ss[(i + 1) % n];
            // Each line is 0.25 m wide and ends 0.2 m inside the road edge: on a 12 m road it runs
            // from 5.55 to 5.8 m off the centre.
            float ia = sign * (a.width * 0.5f - 0.45f), oa = sign * (a.width * 0.5f - 0.2f);
            float ib = sign * (b.width * 0.5f - 0.45f), ob = sign * (b.width * 0.5f - 0.2f);
            uint32_t i0 = markings.Vertex(a.position + a.right * ia + a.up * 0.015f, a.up, {0, 0});
            uint32_t i1 = markings.Vertex(a.position + a.right * oa + a.up * 0.015f, a.up, {1, 0});
            uint32_t i2 = markings.Vertex(b.position + b.right * ob + b.up * 0.015f, b.up, {1, 1});
            uint32_t i3 = markings.Vertex(b.position + b.right * ib + b.up * 0.015f, b.up, {0, 1});
            markings.Quad(i0, i1, i2, i3, a.up);
        }
    }
    // The finish line: a white band across the road.
    {
        // The band is 1.2 m long and centred on distance 0, so its near end lies before the start
        // of the lap. Its lift of 2 cm puts it above the edge lines at 1.5 cm where they cross.
        CentrelineSample a = line.At(-0.6f), b = line.At(0.6f);
        uint32_t i0 =
            markings.Vertex(a.position - a.right * (a.width * 0.5f) + a.up * 0.02f, a.up, {0, 0});
        uint32_t i1 =
            markings.Vertex(a.position + a.right * (a.width * 0.5f) + a.up * 0.02f, a.up, {1, 0});
        uint32_t i2 =
            markings.Vertex(b.position + b.right * (b.width * 0.5f) + b.up * 0.02f, b.up, {1, 1});
        uint32_t i3 =
            markings.Vertex(b.position - b.right * (b.width * 0.5f) + b.up * 0.02f, b.up, {0, 1});
        markings.Quad(i0, i1, i2, i3, a.up);
    }
    // Dashes are 3 m long in every 9 m: a piece with its middle at 10 m is drawn (remainder 1),
    // one at 13 m is not (remainder 4).
    Ribbon(
        centreDashes, line, -0.1f, 0.1f, 0.015f, [](float d) { return std::fmod(d, 9.0f) < 3.0f; },
        3.0f);
}

void TrackGeometry::BuildKerbs(const TrackLayout& layout) {
    const Centreline& line = layout.line();
    const auto& s = line.samples();
    const size_t n = s.size();
    // Kerbs line the bends: wherever the curvature, widened 10 m each way, exceeds 1/150 m.
    int w = std::max(1, static_cast<int>(10.0f / line.spacing()));
    // Marks are collected first and drawn afterwards, so overlapping widened bends still give one
    // kerb per piece.
    std::vector<char> bend(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (std::abs(s[i].curvature) < 1.0f / 150.0f) continue;
        for (int k = -w; k <= w; ++k)
            bend[static_cast<size_t>((static_cast<int>(i) + k + static_cast<int>(n)) %
                                     static_cast<int>(n))] = 1;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!bend[i]) continue;
        const auto& a = s[i];
        const auto& b = s[(i + 1) % n];
        // Colours swap every 2 m along the lap: distance 3 falls in block 1, distance 5 in block
        // 0.
        int block = static_cast<int>(a.distance / 2.0f) % 2;
        MeshData& m = kerbs[static_cast<size_t>(block)];
        for (float sign : {-1.0f, 1.0f}) {
            // Starts at the banked road edge, so the kerb follows the asphalt, then moves out
            // horizontally and up vertically. A negative `extra` reaches back over the road, which
            // closes the seam between the two.
            auto edge = [&](const CentrelineSample& c, float extra, float lift) {
                Vector3 e = c.position + c.right * (sign * c.width * 0.5f);
                return e + FlatRight(c) * (sign * extra) + Vector3(0, lift, 0);
            };
            Vector3 up = Vec3::Normalize(a.up + b.up);
            uint32_t i0 = m.Vertex(edge(a, -0.05f, 0.01f), up, {0, 0});
            uint32_t i1 = m.Vertex(edge(a, kKerbWidth, 0.07f), up, {1, 0});
            uint32_t i2 = m.Vertex(edge(b, kKerbWidth, 0.07f), up, {1, 1});
            uint32_t i3 = m.Vertex(edge(b, -0.05f, 0.01f), up, {0, 1});
            m.Quad(i0, i1, i2, i3, up);
            // The outer lip down into the grass.
            Vector3 out = FlatRight(a) * sign;
            // The lip has its own vertices because it needs a sideways normal. It ends 0.3 m below
            // the road edge, deeper than the land's 0.05 m there, so no gap shows under the kerb.
            uint32_t j0 = m.Vertex(edge(a, kKerbWidth, 0.07f), out, {0, 0});
            uint32_t j1 = m.Vertex(edge(a, kKerbWidth, -0.3f), out, {0, 1});
            uint32_t j2 = m.Vertex(edge(b, kKerbWidth, -0.3f), out, {1, 1});
            uint32_t j3 = m.Vertex(edge(b, kKerbWidth, 0.07f), out, {1, 0});
            m.Quad(j0, j1, j2, j3, out);
        }
    }
}

void TrackGeometry::BuildBarriers(const TrackLayout& layout) {
    const Centreline& line = layout.line();
    const auto& s = line.samples();
    const size_t n = s.size();
    for (int side = 0; side < 2; ++side) {
        // Points are matched to samples by index, so each barrier line must hold one point per
        // centreline sample.
        const auto& base = layout.barrierLines[static_cast<size_t>(side)];
        float sign = side == 0 ? -1.0f : 1.0f;
        for (size_t i = 0; i < n; ++i) {
            const auto& ca = s[i];
            const auto& cb = s[(i + 1) % n];
            Vector3 ra = FlatRight(ca) * sign, rb = FlatRight(cb) * sign;
            Vector3 a = base[i], b = base[(i + 1) % n];
            // The foot goes 0.6 m below the barrier line, which keeps the wall in the ground where
            // the land dips slightly between grid points.
            Vector3 lo(0, -0.6f, 0), hi(0, kBarrierHeight, 0);
            float va = ca.distance / 4.0f, vb = va + line.spacing() / 4.0f;
            // Road-facing side, top, back.
            uint32_t f0 = barriers.Vertex(a + lo, -ra, {va, 0});
            uint32_t f1 = barriers.Vertex(a + hi, -ra, {va, 1});
            uint32_t f2 = barriers.Vertex(b + hi, -rb, {vb, 1});
            uint32_t f3 = barriers.Vertex(b + lo, -rb, {vb, 0});
            barriers.Quad(f0, f1, f2, f3, -ra);
            // Thickness is added away from the road, so the road-facing side stays exactly on the
            // layout's barrier line.
            Vector3 ta = ra * kBarrierThickness, tb = rb * kBarrierThickness;
            uint32_t t0 = barriers.Vertex(a + hi, Vec3::up, {va, 0});
            uint32_t t1 = barriers.Vertex(a + hi + ta, Vec3::up, {va, 1});
            uint32_t t2 = barriers.Vertex(b + hi + tb, Vec3::up, {vb, 1});
            uint32_t t3 = barriers.Vertex(b + hi, Vec3::up, {vb, 0});
            barriers.Quad(t0, t1, t2, t3, Vec3::up);
            uint32_t b0 = barriers.Vertex(a + hi + ta, ra, {va, 1});
            uint32_t b1 = barriers.Vertex(a + lo + ta, ra, {va, 0});
            uint32_t b2 = barriers.Vertex(b + lo + tb, rb, {vb, 0});
            uint32_t b3 = barriers.Vertex(b + hi + tb, rb, {vb, 1});
            barriers.Quad(b0, b1, b2, b3, ra);
        }
    }
}

void TrackGeometry::BuildGantry(const TrackLayout& layout) {
    CentrelineSample c = layout.line().At(0.0f);
    // Places the posts 1 m beyond the runoff: a 12 m road with 5 m of runoff gives 6 + 5 + 1 = 12
    // m on each side.
    float half = c.width * 0.5f + layout.track().runoff + 1.0f;
    // The forward direction is flattened first, so the gantry stands upright even when the finish
    // line is on a slope.
    engine::Quaternion rot =
        engine::Quat::LookRotation(Vec3::Normalize(Vector3(c.forward.x, 0, c.forward.z)));
    for (float sign : {-1.0f, 1.0f}) {
        MeshData post = Shapes::Box(Vector3(0.6f, 7.0f, 0.6f));
        post.Transform(c.position + FlatRight(c) * (sign * half) + Vector3(0, 3.0f, 0), rot);
        gantry.Append(post);
    }
    // The added 0.6 m is one post width, making the beam as long as the distance between the
    // posts' outer faces.
    MeshData beam = Shapes::Box(Vector3(half * 2 + 0.6f, 1.4f, 0.8f));
    beam.Transform(c.position + Vector3(0, 6.3f, 0), rot);
    gantry.Append(beam);
}

void TrackGeometry::BuildTerrain(const TrackLayout& layout) {
    const Centreline& line = layout.line();
    const auto& s = line.samples();
    const TrackDefinition& t = layout.track();
    const TrackLook& look = t.look;
    Vector2 lo(1e30f), hi(-1e30f);
    for (const auto& c : s) {
        lo = glm::min(lo, Vector2(c.position.x, c.position.z));
        hi = glm::max(hi, Vector2(c.position.x, c.position.z));
    }
    const float margin = 220.0f;
    lo -= Vector2(margin);
    hi += Vector2(margin);
    // A square grid: the engine's height fields are square.
    float side = std::max(hi.x - lo.x, hi.y - lo.y);
    Vector2 mid = (lo + hi) * 0.5f;
    lo = mid - Vector2(side * 0.5f);
    hi = mid + Vector2(side * 0.5f);
    Vector2 size = hi - lo;
    // Cells as fine as 2.5 m, coarser on large tracks to keep the grid near 170 000 points.
    float cell = std::max(2.5f, std::sqrt(size.x * size.y / 170000.0f));
    terrain.cellSize = cell;
    terrain.origin = lo;
    terrain.countX = static_cast<int>(std::ceil(size.x / cell)) + 1;
    terrain.countZ = terrain.countX;
    const size_t count = static_cast<size_t>(terrain.countX) * static_cast<size_t>(terrain.countZ);
    terrain.heights.assign(count, 0.0f);
    terrain.weights.assign(count, {0, 0, 0, 0});

    // A coarse copy of the road heights for the far land, so hills rise from the road's level
    // without steps where two parts of the lap meet.
    std::vector<Vector3> coarse;
    for (size_t i = 0; i < s.size(); i += 10)
        coarse.push_back(s[i].position);
    Vector2 centre = (lo + hi) * 0.5f;
    float seaReach = -1e30f;
    if (look.sea)
        for (const auto& c : s)
            seaReach = std::max(seaReach, glm::dot(Vector2(c.position.x, c.position.z) - centre,
                                                   look.seaDirection));
    hasSea = look.sea;
    seaLevel = look.seaLevel;

    auto layerOf = [](const std::string& name) {
        if (name == "dirt") return TerrainGrid::Dirt;
        if (name == "sand") return TerrainGrid::Sand;
        if (name == "asphalt") return TerrainGrid::Asphalt;
        return TerrainGrid::Grass;
    };
    const TerrainGrid::Layer ground = layerOf(look.ground);
    const TerrainGrid::Layer runoff = layerOf(look.runoff);

    // Every point depends only on the road and the look, so rows are shared among threads;
    // the heights are the same whichever thread works them out.
    auto pointX = [&](int x) { return lo.x + static_cast<float>(x) * cell; };
    auto buildRow = [&](int z) {
        float farRow[4];
        for (int x = 0; x < terrain.countX; ++x) {
            Vector3 p(pointX(x), 0, lo.y + static_cast<float>(z) * cell);
            if (x % 4 == 0) {
                const float xs[4] = {pointX(x), pointX(x + 1), pointX(x + 2), pointX(x + 3)};
                FarHeights(coarse, xs, p.z, farRow);
            }
            float dist = 0;
            int idx = line.Nearest(p, &dist);
            const auto& c = s[static_cast<size_t>(idx)];
            Vector3 fr = FlatRight(c);
            float lateral = Vec3::Dot(p - c.position, fr);
            float al = std::abs(lateral);
            float half = c.width * 0.5f;
            float barrier = half + t.runoff;
            float tanBank = std::tan(c.bank * Mathf::Deg2Rad);
            float edgeH = c.position.y - Mathf::Sign(lateral) * half * tanBank;
            float roadH = c.position.y - lateral * tanBank;

            const float far = farRow[x % 4];
            float hills =
                look.hillHeight *
                (Mathf::PerlinNoise(p.x / look.hillScale + 17.3f, p.z / look.hillScale + 5.1f) * 2 -
                 1);
            float rise = Mathf::SmoothStep(0.0f, 1.0f, (al - barrier) / 160.0f);
            float natural = far + hills * rise + 0.8f * rise * look.hillHeight * 0.25f;

            float h;
            if (al < half - 0.3f) {
                h = roadH - 0.4f;  // hidden under the asphalt
            } else if (al < half + kKerbWidth) {
                float f = Mathf::SmoothStep(0.0f, 1.0f, (al - (half - 0.3f)) / (kKerbWidth + 0.3f));
                h = Mathf::Lerp(roadH - 0.4f, edgeH - 0.05f, f);
            } else if (al < barrier + 2.0f) {
                h = edgeH - 0.05f;
            } else {
                float f = Mathf::SmoothStep(0.0f, 1.0f, (al - barrier - 2.0f) / 45.0f);
                h = Mathf::Lerp(edgeH - 0.05f, natural, f);
            }
            if (look.sea) {
                float out =
                    glm::dot(Vector2(p.x, p.z) - centre, look.seaDirection) - seaReach - 25.0f;
                if (out > 0)
                    h = Mathf::Lerp(h, look.seaLevel - 8.0f,
                                    Mathf::SmoothStep(0.0f, 1.0f, out / 140.0f));
            }

            std::array<float, TerrainGrid::kLayers> w{0, 0, 0, 0};
            if (al < half + kKerbWidth) {
                w[TerrainGrid::Asphalt] = 1;
            } else if (al < barrier + 1.0f) {
                // Gravel or sand traps on the outside of bends, grass along the straights.
                bool outside = Mathf::Sign(lateral) != Mathf::Sign(c.curvature) &&
                               std::abs(c.curvature) > 1.0f / 300.0f;
                w[runoff == TerrainGrid::Asphalt || outside ? runoff : TerrainGrid::Grass] = 1;
            } else {
                float patch = Mathf::PerlinNoise(p.x / 40.0f + 3.7f, p.z / 40.0f + 9.2f);
                TerrainGrid::Layer l = ground;
                if (ground == TerrainGrid::Grass && patch > 0.68f) l = TerrainGrid::Dirt;
                if (look.sea && h < look.seaLevel + 1.5f) l = TerrainGrid::Sand;
                w[static_cast<size_t>(l)] = 1;
            }
            size_t k = static_cast<size_t>(z * terrain.countX + x);
            terrain.heights[k] = h;
            terrain.weights[k] = w;
        }
    };
    engine::ParallelRows(terrain.countZ, buildRow);
    float minH = 1e30f, maxH = -1e30f;
    for (float h : terrain.heights) {
        minH = std::min(minH, h);
        maxH = std::max(maxH, h);
    }
    terrain.minHeight = minH;
    terrain.maxHeight = maxH;
}

// Returns one message per problem, each led by the track's name; an empty list means these tests
// passed. Pass the layout the geometry was built from, since the meshes are measured against its
// centreline.
std::vector<std::string> TrackGeometry::Check(const TrackLayout& layout) const {
    std::vector<std::string> problems;
    const std::string& name = layout.track().name;
    auto fail = [&](const std::string& what) { problems.push_back(name + ": " + what); };
    struct Named {
        const MeshData* mesh;
        const char* what;
    };
    // An empty mesh counts as damaged too, so a track needs enough bend to put at least one block
    // in each kerb colour.
    for (Named m :
         {Named{&road, "road"}, Named{&markings, "markings"}, Named{&kerbs[0], "kerbs"},
          Named{&kerbs[1], "kerbs"}, Named{&barriers, "barriers"}, Named{&gantry, "gantry"}})
        if (!m.mesh->Valid() || m.mesh->empty())
            fail(std::string("the ") + m.what + " mesh is damaged");
    const Centreline& line = layout.line();
    // Searches the whole lap for the nearest sample, so this also finds a barrier of one stretch
    // standing on another where the track doubles back. On a 12 m road the limit is 6.5 m from the
    // centre.
    for (size_t i = 0; i < barriers.positions.size(); ++i) {
        float d = 0;
        int k = line.Nearest(barriers.positions[i], &d);
        if (d < line.samples()[static_cast<size_t>(k)].width * 0.5f + 0.5f) {
            fail(engine::Str("a barrier overlaps the road near ",
                             std::lround(line.samples()[static_cast<size_t>(k)].distance), " m"));
            // One report is enough, as an overlap usually involves many neighbouring vertices.
            break;
        }
    }
    // The land must stay below the road surface, or wheels would catch on grass mid-road.
    for (const auto& c : line.samples()) {
        // Probes the centre and points near both edges, 5.4 m out on a 12 m road.
        for (float f : {-0.45f, 0.0f, 0.45f}) {
            Vector3 p = c.position + c.right * (f * c.width);
            // Uses the blended height, so a high grid point beside the road is noticed even when
            // no grid point on the road itself is too high. The land must be at least 2 cm below
            // the surface.
            if (terrain.HeightAt(p.x, p.z) > p.y - 0.02f) {
                fail(engine::Str("the land rises through the road near ", std::lround(c.distance),
                                 " m"));
                return problems;
            }
        }
    }
    return problems;
}

}  // namespace content
