/*
 * Turns a track's control points into an evenly spaced, closed road centre, then answers queries
 * on it. The constructor does all the building, in an order that matters: a dense spline pass
 * measures the lap, samples are spread evenly over that length, directions and curvature come from
 * neighbouring samples, banking from the curvature, and a ground grid from the finished positions.
 * `At` and `PointAt` interpolate the samples, while `Nearest` and `ShapeProblems` search the grid.
 * A track that cannot be built leaves the samples empty, which `At`, `Nearest` and `ShapeProblems`
 * check first.
 */
#include "content/track/centreline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.h"

namespace content {
namespace {

using engine::Vector2;
using engine::Vector3;
namespace Vec3 = engine::Vec3;

// Drops the height: the result's `y` holds world z. Checks built on this see a road passing over
// another as meeting it.
Vector2 Flat(const Vector3& v) {
    return Vector2(v.x, v.z);
}

/// Knot step of the centripetal parametrisation: the square root of the chord length.
float Knot(const Vector3& a, const Vector3& b) {
    // The floor keeps neighbouring knots apart when two control points coincide; `CatmullRom`
    // divides by these steps.
    return std::max(std::sqrt(Vec3::Distance(a, b)), 1e-4f);
}

/// The Barry-Goldman evaluation of one Catmull-Rom segment between p1 and p2.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                   float u) {
    float t0 = 0.0f;
    float t1 = t0 + Knot(p0, p1);
    float t2 = t1 + Knot(p1, p2);
    float t3 = t2 + Knot(p2, p3);
    // Maps `u` from 0..1 onto the middle knot span, so `u` = 0 gives exactly p1 and `u` = 1
    // exactly p2. The outer points only shape the tangents.
    float t = t1 + (t2 - t1) * u;
    Vector3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
    Vector3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
    Vector3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
    Vector3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
    Vector3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
    return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

float Cross2(const Vector2& a, const Vector2& b) {
    return a.x * b.y - a.y * b.x;
}

// True only for a proper crossing, where each segment's ends lie strictly on opposite sides of the
// other. Touching ends and collinear overlaps give a zero product and do not count.
bool SegmentsCross(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d) {
    float d1 = Cross2(b - a, c - a), d2 = Cross2(b - a, d - a);
    float d3 = Cross2(d - c, a - c), d4 = Cross2(d - c, b - c);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 &&
           d4 != 0;
}

// One step of the fine pass: `length` is the distance run from control point 0, `segment` the
// control point its piece starts at, and `u` the spline parameter within that piece.
struct DensePoint {
    Vector3 position;
    float length;
    int segment;
    float u;
};

}  // namespace

float SignedCurvature(const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector2 d1 = Flat(b) - Flat(a), d2 = Flat(c) - Flat(b);
    float l1 = glm::length(d1), l2 = glm::length(d2);
    if (l1 < 1e-5f || l2 < 1e-5f) return 0.0f;
    // Bearings follow atan2(x, z): a growing bearing is a turn to the right.
    float h1 = std::atan2(d1.x, d1.y), h2 = std::atan2(d2.x, d2.y);
    float dh = h2 - h1;
    // Takes the short way round: bearings of 170 and -170 degrees differ by -340, which becomes a
    // right turn of 20.
    while (dh > engine::Mathf::PI)
        dh -= 2 * engine::Mathf::PI;
    while (dh < -engine::Mathf::PI)
        dh += 2 * engine::Mathf::PI;
    // Divides by the mean chord: 0.1 rad between two 2 m chords gives 0.05 per metre, a radius of
    // 20 m.
    return dh / (0.5f * (l1 + l2));
}

Centreline::Centreline(const TrackDefinition& track, float spacing) {
    const auto& cps = track.centreline;
    const int n = static_cast<int>(cps.size());
    if (n < 3) return;
    // The double modulo also wraps negative indices, so `P(-1)` is the last point and `P(n)` the
    // first.
    auto P = [&](int i) {
        const auto& cp = cps[((i % n) + n) % n];
        return Vector3(cp.x, cp.y, cp.z);
    };

    // Dense pass: fine steps per segment with their running length. Up to 64 steps, at least
    // one per eighth of a metre of chord, so the cost follows the lap's length rather than the
    // number of points.
    constexpr int kMaxSteps = 64;
    // A 2 m chord gets 16 steps, and 8 m or longer gets the full 64.
    auto stepsOf = [&](int s) {
        const float chord = glm::length(Flat(P(s + 1)) - Flat(P(s)));
        return std::clamp(static_cast<int>(std::ceil(chord * 8.0f)), 4, kMaxSteps);
    };
    size_t denseCount = 1;
    for (int s = 0; s < n; ++s)
        denseCount += static_cast<size_t>(stepsOf(s));
    std::vector<DensePoint> dense;
    dense.reserve(denseCount);
    float run = 0.0f;
    Vector3 prev = P(0);
    for (int s = 0; s < n; ++s) {
        const int steps = stepsOf(s);
        for (int k = 0; k < steps; ++k) {
            float u = static_cast<float>(k) / static_cast<float>(steps);
            Vector3 p = CatmullRom(P(s - 1), P(s), P(s + 1), P(s + 2), u);
            // Measured in 3D, so climbs add to the lap length.
            if (!dense.empty()) run += Vec3::Distance(prev, p);
            dense.push_back({p, run, s, u});
            prev = p;
        }
    }
    run += Vec3::Distance(prev, P(0));
    // Closes the loop with point 0 again at the full length. Without it, samples beyond the last
    // fine step would have nothing to interpolate towards.
    dense.push_back({P(0), run, n - 1, 1.0f});
    if (run < 1.0f) return;

    // The requested spacing is adjusted so that a whole number of samples fills the lap: 101 m at
    // 2 m gives 51 samples 1.98 m apart. The gap from the last sample to the first is then like
    // the others.
    int count = std::max(8, static_cast<int>(std::lround(run / spacing)));
    spacing_ = run / static_cast<float>(count);
    length_ = run;
    samples_.resize(static_cast<size_t>(count));

    // A control point without a positive width uses the track's own. The smoothstep blend levels
    // off at each control point, so the road's edges do not kink there.
    auto widthAt = [&](int seg, float u) {
        auto w = [&](int i) {
            float v = cps[static_cast<size_t>(((i % n) + n) % n)].width;
            return v > 0 ? v : track.width;
        };
        float t = u * u * (3 - 2 * u);
        return w(seg) + (w(seg + 1) - w(seg)) * t;
    };
    // NaN means that a control point sets no bank. If only one end sets it, the other counts as 0:
    // from 10 degrees to unset gives 5 halfway. With neither set, the curvature decides later.
    auto bankOverride = [&](int seg, float u, float* out) {
        float a = cps[static_cast<size_t>(seg % n)].bank;
        float b = cps[static_cast<size_t>((seg + 1) % n)].bank;
        if (std::isnan(a) && std::isnan(b)) return false;
        if (std::isnan(a)) a = 0;
        if (std::isnan(b)) b = 0;
        float t = u * u * (3 - 2 * u);
        *out = a + (b - a) * t;
        return true;
    };

    // Distances only grow from sample to sample, so `j` never has to go back.
    size_t j = 0;
    std::vector<float> overrideBank(samples_.size());
    std::vector<char> hasOverride(samples_.size());
    for (int i = 0; i < count; ++i) {
        float d = spacing_ * static_cast<float>(i);
        while (j + 1 < dense.size() && dense[j + 1].length < d)
            ++j;
        const DensePoint& a = dense[j];
        const DensePoint& b = dense[std::min(j + 1, dense.size() - 1)];
        float span = b.length - a.length;
        float f = span > 1e-6f ? (d - a.length) / span : 0.0f;
        auto& s = samples_[static_cast<size_t>(i)];
        s.distance = d;
        s.position = Vec3::Lerp(a.position, b.position, f);
        // A next point in another segment carries `u` = 0, which would interpolate backwards; the
        // end of this segment is 1.
        float u = a.u + ((b.segment == a.segment ? b.u : 1.0f) - a.u) * f;
        s.controlPoint = (u > 0.5f) ? (a.segment + 1) % n : a.segment;
        s.width = widthAt(a.segment, u);
        float ob = 0;
        hasOverride[static_cast<size_t>(i)] = bankOverride(a.segment, u, &ob);
        overrideBank[static_cast<size_t>(i)] = ob;
    }

    // Directions and curvature from the neighbours.
    for (int i = 0; i < count; ++i) {
        const Vector3& pa = samples_[static_cast<size_t>((i - 1 + count) % count)].position;
        const Vector3& pb = samples_[static_cast<size_t>(i)].position;
        const Vector3& pc = samples_[static_cast<size_t>((i + 1) % count)].position;
        samples_[static_cast<size_t>(i)].forward = Vec3::Normalize(pc - pa);
        samples_[static_cast<size_t>(i)].curvature = SignedCurvature(pa, pb, pc);
    }

    // Banking follows the bend a little ahead and behind, so the road twists in gently.
    int window = std::max(1, static_cast<int>(12.0f / spacing_));
    for (int i = 0; i < count; ++i) {
        auto& s = samples_[static_cast<size_t>(i)];
        if (hasOverride[static_cast<size_t>(i)]) {
            // A bank set by hand is taken as it is, without the track's `banking` factor or
            // `maxBank` limit.
            s.bank = overrideBank[static_cast<size_t>(i)];
        } else {
            float sum = 0;
            for (int k = -window; k <= window; ++k)
                sum += samples_[static_cast<size_t>(((i + k) % count + count) % count)].curvature;
            // A steady right-hand bend of 100 m radius gives 0.01, so the ideal lean is
            // atan(0.917), about 42.5 degrees. A `banking` of 0.2 would bring that to 8.5 before
            // the clamp.
            float kappa = sum / static_cast<float>(2 * window + 1);
            // The lean a bend asks for at about 30 m/s, scaled by the track's banking.
            float ideal = std::atan(900.0f * kappa / 9.81f) * engine::Mathf::Rad2Deg;
            s.bank = engine::Mathf::Clamp(ideal * track.banking, -track.maxBank, track.maxBank);
        }
        Vector3 flatRight = Vec3::Normalize(Vec3::Cross(Vec3::up, s.forward));
        float b = s.bank * engine::Mathf::Deg2Rad;
        // A positive bank lowers the right edge. `up` is then derived from `forward` and `right`,
        // so it stays at right angles to both.
        s.right = Vec3::Normalize(flatRight * std::cos(b) - Vec3::up * std::sin(b));
        s.up = Vec3::Normalize(Vec3::Cross(s.forward, s.right));
    }

    // Spatial grid for nearest-sample queries.
    Vector2 lo(1e30f), hi(-1e30f);
    for (const auto& s : samples_) {
        lo = glm::min(lo, Flat(s.position));
        hi = glm::max(hi, Flat(s.position));
    }
    // Leaves a margin of one cell round the samples: x from 0 to 100 gives a grid starting at -32,
    // six cells wide, with the samples in columns 1 to 4.
    gridMin_ = lo - Vector2(cell_);
    gridW_ = static_cast<int>((hi.x - gridMin_.x) / cell_) + 2;
    gridH_ = static_cast<int>((hi.y - gridMin_.y) / cell_) + 2;
    grid_.assign(static_cast<size_t>(gridW_ * gridH_), {});
    for (int i = 0; i < count; ++i) {
        Vector2 p = Flat(samples_[static_cast<size_t>(i)].position) - gridMin_;
        int cx = static_cast<int>(p.x / cell_), cz = static_cast<int>(p.y / cell_);
        grid_[static_cast<size_t>(cz * gridW_ + cx)].push_back(i);
    }
    // How many rings out from each cell the nearest cell with a sample lies (the larger of the
    // steps across and along): two sweeps of the grid, forwards and back.
    const int far = gridW_ + gridH_;
    // `far` exceeds any real ring count on this grid, so the sweeps can only lower it.
    emptyRings_.assign(grid_.size(), far);
    for (size_t k = 0; k < grid_.size(); ++k)
        if (!grid_[k].empty()) emptyRings_[k] = 0;
    auto relax = [&](int x, int z, int dx, int dz) {
        const int nx = x + dx, nz = z + dz;
        if (nx < 0 || nz < 0 || nx >= gridW_ || nz >= gridH_) return;
        int& here = emptyRings_[static_cast<size_t>(z * gridW_ + x)];
        here = std::min(here, emptyRings_[static_cast<size_t>(nz * gridW_ + nx)] + 1);
    };
    // This sweep carries counts from neighbours already visited, to the left and in the row
    // before; the second brings them from the other four.
    for (int z = 0; z < gridH_; ++z)
        for (int x = 0; x < gridW_; ++x)
            for (auto [dx, dz] : {std::pair{-1, 0}, {-1, -1}, {0, -1}, {1, -1}})
                relax(x, z, dx, dz);
    for (int z = gridH_ - 1; z >= 0; --z)
        for (int x = gridW_ - 1; x >= 0; --x)
            for (auto [dx, dz] : {std::pair{1, 0}, {1, 1}, {0, 1}, {-1, 1}})
                relax(x, z, dx, dz);
}

CentrelineSample Centreline::At(float distance) const {
    if (samples_.empty()) return {};
    float d = engine::Mathf::Repeat(distance, length_);
    float f = d / spacing_;
    int count = static_cast<int>(samples_.size());
    // Rounding can bring `f` up to `count`. The clamp then leaves `t` at 1, which lands on sample
    // 0, the same place on the loop.
    int i = std::min(static_cast<int>(f), count - 1);
    float t = f - static_cast<float>(i);
    const auto& a = samples_[static_cast<size_t>(i)];
    const auto& b = samples_[static_cast<size_t>((i + 1) % count)];
    // Copying first keeps the control point of the earlier sample, since an index cannot be
    // blended.
    CentrelineSample s = a;
    s.distance = d;
    s.position = Vec3::Lerp(a.position, b.position, t);
    s.forward = Vec3::Normalize(Vec3::Lerp(a.forward, b.forward, t));
    s.right = Vec3::Normalize(Vec3::Lerp(a.right, b.right, t));
    s.up = Vec3::Normalize(Vec3::Lerp(a.up, b.up, t));
    s.width = a.width + (b.width - a.width) * t;
    s.bank = a.bank + (b.bank - a.bank) * t;
    s.curvature = a.curvature + (b.curvature - a.curvature) * t;
    return s;
}

Vector3 Centreline::PointAt(float distance, float offset, float height) const {
    CentrelineSample s = At(distance);
    // Offset and height follow the banked road, not the horizontal and vertical.
    return s.position + s.right * offset + s.up * height;
}

int Centreline::Nearest(const Vector3& position, float* groundDistance) const {
    // `groundDistance` is left untouched in this case.
    if (samples_.empty()) return -1;
    Vector2 p = Flat(position);
    Vector2 local = p - gridMin_;
    // Floor, not a plain cast, so that a point just off the low side lands in cell -1 instead of
    // 0.
    int cx = static_cast<int>(std::floor(local.x / cell_));
    int cz = static_cast<int>(std::floor(local.y / cell_));
    int best = -1;
    float bestD2 = 1e30f;
    int maxRing = std::max(gridW_, gridH_) + std::max(std::abs(cx), std::abs(cz)) + 1;
    auto visit = [&](int x, int z) {
        if (x < 0 || z < 0 || x >= gridW_ || z >= gridH_) return;
        for (int i : grid_[static_cast<size_t>(z * gridW_ + x)]) {
            Vector2 d = Flat(samples_[static_cast<size_t>(i)].position) - p;
            float d2 = glm::dot(d, d);
            if (d2 < bestD2) bestD2 = d2, best = i;
        }
    };
    // Rings that hold no sample change nothing: start at the first that may. A point off the
    // grid is `outside` rings from it, and no nearer than its nearest grid cell's own count
    // less that.
    const int outside = std::max({0, -cx, cx - (gridW_ - 1), -cz, cz - (gridH_ - 1)});
    const int onGrid = emptyRings_[static_cast<size_t>(std::clamp(cz, 0, gridH_ - 1) * gridW_ +
                                                       std::clamp(cx, 0, gridW_ - 1))];
    for (int ring = std::max(outside, onGrid - outside); ring <= maxRing; ++ring) {
        // Only the cells on the ring's edge, row by row and left to right.
        const int zFrom = std::max(cz - ring, 0), zTo = std::min(cz + ring, gridH_ - 1);
        for (int z = zFrom; z <= zTo; ++z) {
            // The first and last rows of the ring are walked in full; the rows between add only
            // their two end cells.
            if (std::abs(z - cz) == ring) {
                const int xFrom = std::max(cx - ring, 0), xTo = std::min(cx + ring, gridW_ - 1);
                for (int x = xFrom; x <= xTo; ++x)
                    visit(x, z);
            } else {
                visit(cx - ring, z);
                visit(cx + ring, z);
            }
        }
        // Every cell of later rings lies at least `ring` cells away.
        if (best >= 0 && std::sqrt(bestD2) <= static_cast<float>(ring) * cell_) break;
    }
    if (groundDistance) *groundDistance = std::sqrt(bestD2);
    return best;
}

// Runs three checks, from crossing to tightness to closeness, and stops at the first fault, so the
// list holds at most one entry.
std::vector<std::string> Centreline::ShapeProblems(float clearance) const {
    std::vector<std::string> problems;
    const int count = static_cast<int>(samples_.size());
    if (count < 8) {
        problems.push_back("the loop is too short to drive");
        return problems;
    }
    // Steps between two samples the shorter way round: of 100 samples, 2 and 98 are 4 apart.
    auto cyclicGap = [&](int a, int b) {
        int d = std::abs(a - b);
        return std::min(d, count - d);
    };

    // Crossing: any two non-neighbouring pieces of the centre that intersect on the ground.
    for (int i = 0; i < count && problems.empty(); ++i) {
        Vector2 a = Flat(samples_[static_cast<size_t>(i)].position);
        Vector2 b = Flat(samples_[static_cast<size_t>((i + 1) % count)].position);
        Vector2 mid = (a + b) * 0.5f - gridMin_;
        int cx = static_cast<int>(mid.x / cell_), cz = static_cast<int>(mid.y / cell_);
        for (int z = cz - 1; z <= cz + 1 && problems.empty(); ++z)
            for (int x = cx - 1; x <= cx + 1 && problems.empty(); ++x) {
                if (x < 0 || z < 0 || x >= gridW_ || z >= gridH_) continue;
                for (int j : grid_[static_cast<size_t>(z * gridW_ + x)]) {
                    // `j <= i` avoids testing a pair twice; near neighbours are skipped because
                    // they join or almost touch anyway.
                    if (j <= i || cyclicGap(i, j) <= 2) continue;
                    Vector2 c = Flat(samples_[static_cast<size_t>(j)].position);
                    Vector2 d = Flat(samples_[static_cast<size_t>((j + 1) % count)].position);
                    if (SegmentsCross(a, b, c, d)) {
                        problems.push_back(engine::Str(
                            "crosses itself near point ",
                            samples_[static_cast<size_t>(i)].controlPoint, " and point ",
                            samples_[static_cast<size_t>(j)].controlPoint));
                        break;
                    }
                }
            }
    }
    if (!problems.empty()) return problems;

    // Bends tighter than the barrier's offset would fold the barrier over itself.
    for (int i = 0; i < count; ++i) {
        const auto& s = samples_[static_cast<size_t>(i)];
        float need = clearance;
        // Same as radius < `need`, but without dividing by zero on a straight. A curvature of 0.1
        // with a clearance of 12 gives 1.2, so a 10 m radius is reported.
        if (std::abs(s.curvature) * need > 1.0f) {
            problems.push_back(engine::Str(
                "the bend near point ", s.controlPoint, " is too tight: radius ",
                std::round(10.0f / std::abs(s.curvature)) / 10.0f,
                " m, the road and its barriers need at least ", std::lround(need), " m"));
            return problems;
        }
    }

    // Two parts of the lap running so close that their roads or barriers would meet.
    int excluded = static_cast<int>(engine::Mathf::PI * clearance * 1.1f / spacing_) + 2;
    // Enough cells to reach 2 * `clearance` in any direction: 20 m gives 2 cells of 32 m.
    int ringCells = static_cast<int>(2 * clearance / cell_) + 1;
    for (int i = 0; i < count; ++i) {
        Vector2 a = Flat(samples_[static_cast<size_t>(i)].position);
        Vector2 local = a - gridMin_;
        int cx = static_cast<int>(local.x / cell_), cz = static_cast<int>(local.y / cell_);
        for (int z = cz - ringCells; z <= cz + ringCells; ++z)
            for (int x = cx - ringCells; x <= cx + ringCells; ++x) {
                if (x < 0 || z < 0 || x >= gridW_ || z >= gridH_) continue;
                for (int j : grid_[static_cast<size_t>(z * gridW_ + x)]) {
                    if (j <= i || cyclicGap(i, j) <= excluded) continue;
                    float dist = glm::length(Flat(samples_[static_cast<size_t>(j)].position) - a);
                    if (dist < 2 * clearance) {
                        problems.push_back(engine::Str(
                            "the road near point ", samples_[static_cast<size_t>(i)].controlPoint,
                            " runs within ", std::lround(dist), " m of the road near point ",
                            samples_[static_cast<size_t>(j)].controlPoint, " (needs ",
                            std::lround(2 * clearance), " m)"));
                        return problems;
                    }
                }
            }
    }
    return problems;
}

}  // namespace content
