/*
 * Works out from a centreline's curvature how fast each stretch can be ridden, then places the
 * lap's objects from that. The constructor runs the build steps once in a fixed order, and each
 * step writes its results into the layout's members. The speed profile comes early because the
 * checkpoints and nitro triggers read it, and the brake zones come before the props for the same
 * reason. Arrays per sample share the centreline's indices and wrap at the lap's end, while
 * distances are metres from the finish line and may be negative or run past a lap. Check measures
 * the finished results against the same centreline and only reports.
 */
#include "content/track/track_layout.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/log.h"

namespace content {
namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Vec3 = engine::Vec3;
namespace Mathf = engine::Mathf;

constexpr float kLateralGrip = 9.0f;  ///< m/s², sideways acceleration a leaning bike holds
constexpr float kBraking = 6.5f;      ///< m/s²
constexpr float kAcceleration = 3.5;  ///< m/s²

Quaternion Facing(const CentrelineSample& s) {
    return engine::Quat::LookRotation(s.forward, s.up);
}

/// A generator seeded from the track's name, so props stand in the same places every run and
/// never draw from the race's own random sequence.
std::mt19937 PropRandom(const std::string& name, int variant) {
    // This is the 32-bit FNV-1a hash, taken byte by byte. The cast to an unsigned byte gives the
    // same result whether char is signed or not, and unsigned overflow simply wraps. Renaming a
    // track changes the seed and so moves its scattered props.
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    // Each variant gets its own seed, so the draws made for one environment do not affect the
    // others.
    return std::mt19937(h + static_cast<uint32_t>(variant) * 7919u);
}

/// Runs of samples at or above `threshold`, found round the loop: (first sample, length).
std::vector<std::pair<int, int>> FastRuns(const std::vector<float>& profile, float threshold) {
    // The scan starts just after a sample below the threshold, so a run that crosses the finish
    // line comes out whole instead of as two pieces. Such a run keeps its first index below n, and
    // start + length may exceed n, so callers take indices modulo n.
    std::vector<std::pair<int, int>> runs;
    const int n = static_cast<int>(profile.size());
    int first = -1;
    for (int i = 0; i < n && first < 0; ++i)
        if (profile[static_cast<size_t>(i)] < threshold) first = i;
    // With no slow sample there is no natural place to start, so the whole lap is returned as one
    // run from sample 0.
    if (first < 0) return {{0, n}};
    for (int k = 1; k <= n;) {
        int i = (first + k) % n;
        if (profile[static_cast<size_t>(i)] < threshold) {
            ++k;
            continue;
        }
        int len = 0;
        while (len < n && profile[static_cast<size_t>((i + len) % n)] >= threshold)
            ++len;
        runs.push_back({i, len});
        // Jumps past the run just stored. The walk ends at k = n, which is the slow sample it
        // started from, so no run is counted twice.
        k += len;
    }
    return runs;
}

}  // namespace

// The order must match the cases of the switch in BuildProps, which picks prop spacings by the
// same index; Check uses these names in its messages.
const std::array<const char*, kEnvironmentVariants> kEnvironmentNames{
    "Woodland", "Rocklands", "Grandstands", "Township", "Floodlit"};

namespace {
/// The speed in m/s each sample's bend allows (the tightest curvature within 6 m either side),
/// capped at `vmax`.
std::vector<float> CornerSpeeds(const std::vector<CentrelineSample>& s, float ds, float vmax) {
    // Speed follows from v² × curvature = sideways acceleration. A bend of 100 m radius has
    // curvature 0.01, giving sqrt(9 / 0.01) = 30 m/s, or 108 km/h. Taking the tightest curvature
    // nearby makes the limit apply slightly before and after the sharpest sample.
    const int n = static_cast<int>(s.size());
    std::vector<float> corner(static_cast<size_t>(n));
    int w = std::max(1, static_cast<int>(6.0f / ds));
    for (int i = 0; i < n; ++i) {
        float k = 0;
        for (int j = -w; j <= w; ++j)
            k = std::max(k, std::abs(s[static_cast<size_t>(((i + j) % n + n) % n)].curvature));
        // Nearly straight samples skip the division, which would otherwise be by zero on a perfect
        // straight.
        corner[static_cast<size_t>(i)] =
            k > 1e-5f ? std::min(vmax, std::sqrt(kLateralGrip / k)) : vmax;
    }
    return corner;
}
}  // namespace

// Members are initialised in the order they are declared, so track_ must stay declared before
// line_, which is built from it. The steps below also depend on order: BuildCheckpoints and
// BuildNitro read speedProfile, and BuildProps reads brakeZones.
TrackLayout::TrackLayout(const TrackDefinition& track) : track_(track), line_(track_) {
    // Too short a line leaves every list empty, and Check then reports the missing route nodes.
    // The later steps rely on this guard, since they take remainders by the sample count and
    // dereference the maximum of the profile.
    if (line_.samples().size() < 8) return;
    BuildSpeedProfile();
    BuildBarriers();
    BuildRoute();
    BuildGrid();
    BuildBrakeZones();
    BuildCheckpoints();
    BuildNitro();
    BuildCameras();
    BuildProps();
}

// Starts from the cornering limit and only ever lowers it. The acceleration passes cannot break
// the braking limit, because they never push a sample below the speed of the one before it.
void TrackLayout::BuildSpeedProfile() {
    const auto& s = line_.samples();
    const int n = static_cast<int>(s.size());
    const float ds = line_.spacing();
    float vmax = track_.referenceSpeed / 3.6f;
    std::vector<float> corner = CornerSpeeds(s, ds, vmax);
    speedProfile = corner;
    // Braking backwards from every bend and accelerating forwards out of it; twice round so the
    // lap's seam carries over.
    for (int pass = 0; pass < 2; ++pass) {
        // Walking backwards lets each sample use the already limited speed of the next one, so a
        // slow bend reaches back as far as braking requires. With v² = next² + 2·a·s, a 20 m/s
        // bend allows sqrt(400 + 2 × 6.5 × 50) = 32.4 m/s at 50 m before it.
        for (int i = n - 1; i >= 0; --i) {
            float next = speedProfile[static_cast<size_t>((i + 1) % n)];
            auto& v = speedProfile[static_cast<size_t>(i)];
            v = std::min(v, std::sqrt(next * next + 2 * kBraking * ds));
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        // Runs forwards for the same reason, carrying each exit speed on: 50 m after a 20 m/s bend
        // the limit is sqrt(400 + 2 × 3.5 × 50) = 27.4 m/s.
        for (int i = 0; i < n; ++i) {
            float prev = speedProfile[static_cast<size_t>((i - 1 + n) % n)];
            auto& v = speedProfile[static_cast<size_t>(i)];
            v = std::min(v, std::sqrt(prev * prev + 2 * kAcceleration * ds));
        }
    }
    estimatedLapTime = RidingTime(0, line_.Length());
}

// Sums distance over speed in steps of one sample spacing, with a shorter last step when the range
// is not a whole number of steps. Positions wrap round the lap, so a range through the finish line
// works. An empty or reversed range takes no time.
float TrackLayout::RidingTime(float from, float to) const {
    if (speedProfile.empty() || to <= from) return 0.0f;
    const float ds = line_.spacing();
    const int n = static_cast<int>(speedProfile.size());
    float t = 0;
    for (float d = from; d < to; d += ds) {
        int i = static_cast<int>(std::floor(Mathf::Repeat(d, line_.Length()) / ds)) % n;
        // Speeds below 1 m/s count as 1 m/s, which keeps the division finite.
        t += std::min(ds, to - d) / std::max(1.0f, speedProfile[static_cast<size_t>(i)]);
    }
    return t;
}

// Interpolates linearly between the two samples around the distance, and the last sample blends
// into sample 0 so the line has no step at the finish. Gives 0 until BuildRoute has filled the
// offsets.
float TrackLayout::RacingLineOffset(float distance) const {
    if (racingOffset_.empty()) return 0.0f;
    const int n = static_cast<int>(racingOffset_.size());
    float f = Mathf::Repeat(distance, line_.Length()) / line_.spacing();
    int i = static_cast<int>(f) % n;
    float t = f - std::floor(f);
    return racingOffset_[static_cast<size_t>(i)] * (1 - t) +
           racingOffset_[static_cast<size_t>((i + 1) % n)] * t;
}

// Fills racingOffset_ before placing the nodes, because RacingLineOffset reads it for every node.
void TrackLayout::BuildRoute() {
    const auto& s = line_.samples();
    const int n = static_cast<int>(s.size());
    // The line leans to the inside of bends: curvature smoothed over some 30 m either side, so
    // the line starts moving across well before the apex and drifts back out after it.
    int w = std::max(1, static_cast<int>(30.0f / line_.spacing()));
    racingOffset_.assign(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        // Adding n keeps the index from going negative before the remainder is taken, provided the
        // window is no longer than the lap.
        int a = i - w + n, b = i + w + n;  // window in the doubled prefix, wrapped
        float k = 0;
        for (int j = a; j <= b; ++j)
            k += s[static_cast<size_t>(j % n)].curvature;
        k /= static_cast<float>(2 * w + 1);
        float reach = std::max(0.0f, s[static_cast<size_t>(i)].width * 0.25f);
        // The offset has the sign of the curvature, positive to the right, and tanh keeps it below
        // a quarter of the road width however tight the bend. A mean curvature of 1/60 on a 12 m
        // road gives tanh(1) × 3 = 2.3 m.
        racingOffset_[static_cast<size_t>(i)] = std::tanh(k * 60.0f) * reach;
    }
    // The node count is rounded first and the step derived from it, so the nodes divide the lap
    // evenly and the last gap equals the others. A 1004 m lap gets 100 nodes 10.04 m apart.
    int nodes = std::max(8, static_cast<int>(std::lround(line_.Length() / kNodeSpacing)));
    float step = line_.Length() / static_cast<float>(nodes);
    routeNodes.clear();
    for (int i = 0; i < nodes; ++i) {
        float d = step * static_cast<float>(i);
        CentrelineSample c = line_.At(d);
        Placement p;
        p.distance = d;
        p.position = c.position + c.right * RacingLineOffset(d);
        p.rotation = Facing(c);
        routeNodes.push_back(p);
    }
}

// Builds a box centred on the road and reaching to the barriers on both sides. The distance is
// stored as given, without wrapping.
RoadTrigger TrackLayout::AcrossRoad(float distance, float depth, float height) const {
    CentrelineSample c = line_.At(distance);
    RoadTrigger t;
    t.placement.distance = distance;
    // The box starts half a metre below the surface, so it still meets the road where that curves
    // within its depth. A 6 m box has its centre 2.5 m up and spans from -0.5 to 5.5 m.
    t.placement.position = c.position + c.up * (height * 0.5f - 0.5f);
    t.placement.rotation = Facing(c);
    t.size = Vector3(c.width + 2 * track_.runoff, height, depth);
    return t;
}

void TrackLayout::BuildGrid() {
    finishLine = AcrossRoad(0.0f, 2.0f, 6.0f);
    gridSlots.clear();
    for (int k = 0; k < kGridSlots; ++k) {
        int row = k / 2, col = k % 2;
        // Two staggered columns, the first slot on the left nearest the line.
        float d = -(8.0f + static_cast<float>(row) * 8.0f + static_cast<float>(col) * 4.0f);
        CentrelineSample c = line_.At(d);
        float offset = (col == 0 ? -1.0f : 1.0f) * c.width * 0.22f;
        Placement p;
        p.distance = d;
        p.position = c.position + c.right * offset + c.up * 0.05f;
        p.rotation = Facing(c);
        gridSlots.push_back(p);
    }
    // The time trial starts from the middle of the road, well behind the last grid slot.
    CentrelineSample c = line_.At(-150.0f);
    timeTrialStart.distance = -150.0f;
    timeTrialStart.position = c.position + c.up * 0.05f;
    timeTrialStart.rotation = Facing(c);
}

// Compares two speed curves built from the same cornering limits, one limited only by braking and
// one only by acceleration. Each run where braking is the tighter limit is a candidate zone, and
// short or fast ones are dropped.
void TrackLayout::BuildBrakeZones() {
    const auto& s = line_.samples();
    const int n = static_cast<int>(s.size());
    const float ds = line_.spacing();
    // The same braking curve the AI rides, from its top speed rather than the reference speed.
    float vtop = kAiTopSpeed / 3.6f;
    std::vector<float> corner = CornerSpeeds(s, ds, vtop);
    std::vector<float> brake = corner;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = n - 1; i >= 0; --i) {
            float next = brake[static_cast<size_t>((i + 1) % n)];
            brake[static_cast<size_t>(i)] =
                std::min(brake[static_cast<size_t>(i)], std::sqrt(next * next + 2 * kBraking * ds));
        }
    // A zone is where braking, not the bend or the engine, sets the speed: the stretch from the
    // braking point of a bend to its apex.
    std::vector<float> accel = corner;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) {
            float prev = accel[static_cast<size_t>((i - 1 + n) % n)];
            accel[static_cast<size_t>(i)] = std::min(
                accel[static_cast<size_t>(i)], std::sqrt(prev * prev + 2 * kAcceleration * ds));
        }
    // The 0.5 m/s margin keeps tiny differences between the curves from counting. Braking speed 40
    // against 45 marks a sample, while 40 against 40.3 does not.
    std::vector<char> slow(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        slow[static_cast<size_t>(i)] =
            brake[static_cast<size_t>(i)] < accel[static_cast<size_t>(i)] - 0.5f;
    // Starting the walk from an unmarked sample keeps a zone across the finish line in one piece.
    int first = -1;
    for (int i = 0; i < n; ++i)
        if (!slow[static_cast<size_t>(i)]) {
            first = i;
            break;
        }
    brakeZones.clear();
    if (first < 0) return;  // the whole lap is one slow bend; nothing sensible to mark
    for (int k = 1; k <= n; ++k) {
        int i = (first + k) % n;
        if (!slow[static_cast<size_t>(i)]) continue;
        int start = i, len = 0;
        while (slow[static_cast<size_t>((start + len) % n)] && len < n)
            ++len;
        // The apex is the first sample of the run with the lowest cornering speed. It is kept as
        // start + j without wrapping, so apex - start stays a true length even across the finish
        // line.
        int apex = start;
        float vmin = 1e9f;
        for (int j = 0; j < len; ++j) {
            int idx = (start + j) % n;
            if (corner[static_cast<size_t>(idx)] < vmin)
                vmin = corner[static_cast<size_t>(idx)], apex = start + j;
        }
        // End the zone once the bend opens up a little past its apex.
        int end = apex;
        while (end < start + len && corner[static_cast<size_t>(end % n)] < vmin * 1.15f)
            ++end;
        BrakeZoneSpot z;
        // The zone opens 10 m early, so its start can be slightly negative. The end may run past
        // the lap, and is at least 4 m beyond the apex.
        z.start = static_cast<float>(start) * ds - 10.0f;
        z.apex = static_cast<float>(apex) * ds;
        z.end = std::max(z.apex + 4.0f, static_cast<float>(end) * ds);
        z.targetSpeed = std::round(vmin * 3.6f);
        // Only real bends: a clear drop in speed with a braking run of some length.
        if (z.targetSpeed > kAiTopSpeed * 0.85f || static_cast<float>(apex - start) * ds < 15.0f) {
            // Skips the samples of this run; the loop's own increment then passes the unmarked
            // sample that ended it.
            k += len;
            continue;
        }
        // Splits the zone into stretches of up to 12 m so that straight boxes can follow a curved
        // road. Each box is 2 m longer than its stretch, which makes neighbours overlap: a 30 m
        // zone gets depths of 14, 14 and 8 m.
        for (float d = z.start; d < z.end; d += 12.0f) {
            float piece = std::min(12.0f, z.end - d);
            RoadTrigger t = AcrossRoad(d + piece * 0.5f, piece + 2.0f, 4.0f);
            // Replaces the barrier-to-barrier width with the road plus 1 m on each side.
            t.size.x = line_.At(d + piece * 0.5f).width + 2.0f;
            z.pieces.push_back(t);
        }
        brakeZones.push_back(z);
        k += len;
    }
    // The walk began at an arbitrary unmarked sample, so the zones need sorting into lap order.
    // Starts are wrapped first, so one at -5 m sorts near the end of the lap.
    std::sort(brakeZones.begin(), brakeZones.end(),
              [this](const BrakeZoneSpot& a, const BrakeZoneSpot& b) {
                  return Mathf::Repeat(a.start, line_.Length()) <
                         Mathf::Repeat(b.start, line_.Length());
              });
}

void TrackLayout::BuildCheckpoints() {
    const float L = line_.Length();
    const auto& s = line_.samples();
    const int n = static_cast<int>(s.size());
    const float ds = line_.spacing();
    std::vector<float> spots;
    // Distances are compared without wrapping. That is enough, because keeping the gap clear on
    // both sides of the finish line also separates the first spot from the last.
    auto farFromOthers = [&](float d, float gap) {
        if (d < gap || d > L - gap) return false;  // keep clear of the finish line
        for (float o : spots)
            if (std::abs(o - d) < gap) return false;
        return true;
    };
    // Speed traps at the fastest point of the longest straights.
    float vmaxRef = *std::max_element(speedProfile.begin(), speedProfile.end());
    struct Straight {
        int start, len;
    };
    std::vector<Straight> straights;
    for (const auto& [start, len] : FastRuns(speedProfile, vmaxRef * 0.85f))
        straights.push_back({start, len});
    std::sort(straights.begin(), straights.end(),
              [](const Straight& a, const Straight& b) { return a.len > b.len; });
    std::vector<float> traps;
    for (const auto& st : straights) {
        if (traps.size() >= 3) break;
        // Measure where the bike is fastest, which is where braking for the next bend begins.
        int best = st.start;
        // The strict comparison keeps the earliest of equally fast samples. j may run past n, so
        // it is wrapped for each lookup.
        for (int j = st.start; j < st.start + st.len; ++j)
            if (speedProfile[static_cast<size_t>(j % n)] >
                speedProfile[static_cast<size_t>(best % n)])
                best = j;
        float d = Mathf::Repeat(static_cast<float>(best) * ds - 10.0f, L);
        if (farFromOthers(d, 60.0f)) {
            spots.push_back(d);
            traps.push_back(d);
        }
    }
    // Time checkpoints spread evenly round the lap.
    int count = std::clamp(static_cast<int>(std::lround(L / 450.0f)), 3, 8);
    for (int k = 1; k <= count; ++k) {
        float d = L * static_cast<float>(k) / static_cast<float>(count + 1);
        // A spot too close to another moves forward in 10 m steps, up to 190 m. If none fits, that
        // checkpoint is left out, so the final number can be lower than count.
        for (float nudge = 0; nudge < 200.0f; nudge += 10.0f) {
            if (farFromOthers(d + nudge, 60.0f)) {
                spots.push_back(d + nudge);
                break;
            }
        }
    }
    std::sort(spots.begin(), spots.end());
    checkpoints.clear();
    for (float d : spots) {
        CheckpointSpot c;
        c.trigger = AcrossRoad(d, 2.0f, 6.0f);
        // Exact comparison of floats works here because the same value was stored in both lists
        // and never recalculated.
        c.speedTrap = std::find(traps.begin(), traps.end(), d) != traps.end();
        checkpoints.push_back(c);
    }
    // Times for a Checkpoints race: each checkpoint buys the estimated ride to the next one with
    // some slack; the clock starts with the ride from the grid to the first plus the launch.
    float slack = track_.checkpointSlack;
    for (size_t i = 0; i < checkpoints.size(); ++i) {
        // The last checkpoint is timed to the first one a lap later, hence the added L. A ride of
        // 12.3 s with a slack of 1.2 gives 14.76, rounded up to 15 s.
        float from = checkpoints[i].trigger.placement.distance;
        float to = i + 1 < checkpoints.size() ? checkpoints[i + 1].trigger.placement.distance
                                              : checkpoints[0].trigger.placement.distance + L;
        checkpoints[i].timeToAdd = std::ceil(RidingTime(from, to) * slack);
    }
    if (!checkpoints.empty()) {
        float toFirst = RidingTime(0, checkpoints[0].trigger.placement.distance);
        // The 4 s are stretched by the slack and the 3 s are not: 10 s to the first checkpoint at
        // a slack of 1.2 gives 14 × 1.2 + 3 = 19.8, rounded up to 20 s.
        initialCheckpointTime = std::ceil((toFirst + 4.0f) * slack + 3.0f);
    }
}

void TrackLayout::BuildNitro() {
    const float ds = line_.spacing();
    // With the factor 0.7 applied below, the threshold comes to 75 % of the profile's top speed. A
    // top of 50 m/s makes every sample from 37.5 m/s up count as fast.
    float vref = *std::max_element(speedProfile.begin(), speedProfile.end()) / 0.7f * 0.75f;
    nitroTriggers.clear();
    // A straight long enough for a burst: the profile stays near the lap's top speed for 100 m
    // or more. Runs are found round the loop, so a straight through the finish line counts whole.
    for (const auto& [start, len] : FastRuns(speedProfile, vref * 0.7f)) {
        if (static_cast<float>(len) * ds < 100.0f) continue;
        // The trigger sits 15 m into the run. One that would land in the last 120 m of the lap,
        // where the grid slots stand, moves to 20 m past the line.
        float d = static_cast<float>(start) * ds + 15.0f;
        // Not on the grid, where the whole field would fire at once.
        if (Mathf::Repeat(d, line_.Length()) > line_.Length() - 120.0f) d = 20.0f;
        nitroTriggers.push_back(AcrossRoad(d, 3.0f, 4.0f));
    }
}

void TrackLayout::BuildBarriers() {
    const auto& s = line_.samples();
    for (int side = 0; side < 2; ++side) {
        barrierLines[static_cast<size_t>(side)].clear();
        barrierOffsets[static_cast<size_t>(side)].clear();
        float sign = side == 0 ? -1.0f : 1.0f;
        for (const auto& c : s) {
            float off = c.width * 0.5f + track_.runoff;
            // The barrier stands on the level ground beyond the runoff.
            Vector3 flatRight = Vec3::Normalize(Vec3::Cross(Vec3::up, c.forward));
            // Goes out to the road's edge along the banked surface, then level across the runoff
            // at the height of that edge. The base sits 5 cm lower, so no gap shows beneath it.
            Vector3 edge = c.position + c.right * (sign * c.width * 0.5f);
            Vector3 p = edge + flatRight * (sign * track_.runoff);
            p.y = edge.y - 0.05f;
            barrierLines[static_cast<size_t>(side)].push_back(p);
            barrierOffsets[static_cast<size_t>(side)].push_back(off);
        }
    }
}

// Tests against the nearest sample of the whole lap, so a spot beside one stretch is also refused
// if it comes too near another. With a 12 m road, 5 m of runoff and a radius of 2 m, the distance
// must exceed 14 m.
bool TrackLayout::ClearOfRoad(const Vector3& p, float radius) const {
    float d = 0;
    int i = line_.Nearest(p, &d);
    if (i < 0) return false;
    const auto& c = line_.samples()[static_cast<size_t>(i)];
    return d > c.width * 0.5f + track_.runoff + 1.0f + radius;
}

void TrackLayout::BuildCameras() {
    const auto& s = line_.samples();
    const int n = static_cast<int>(s.size());
    // Each window of about 300 m offers one camera at its sharpest bend. A last window of half the
    // length or less is skipped: with 150 samples per window, a 370-sample lap gets two windows
    // and a 400-sample lap three.
    int window = std::max(1, static_cast<int>(300.0f / line_.spacing()));
    cameraSpots.clear();
    for (int start = 0; start + window / 2 < n; start += window) {
        int best = start;
        for (int j = start; j < std::min(n, start + window); ++j)
            if (std::abs(s[static_cast<size_t>(j)].curvature) >
                std::abs(s[static_cast<size_t>(best)].curvature))
                best = j;
        const auto& c = s[static_cast<size_t>(best)];
        // Stand on the outside of the bend, behind the barrier, a little above the riders.
        float sign = c.curvature >= 0 ? -1.0f : 1.0f;
        Vector3 flatRight = Vec3::Normalize(Vec3::Cross(Vec3::up, c.forward));
        CameraSpot spot;
        spot.position = c.position + flatRight * (sign * (c.width * 0.5f + track_.runoff + 4.0f)) +
                        Vector3(0, 4.0f, 0);
        spot.lookAt = c.position + Vector3(0, 0.8f, 0);
        spot.distance = c.distance;
        // A spot that falls too close to another part of the lap is dropped rather than moved, so
        // a window may end up without a camera.
        if (ClearOfRoad(spot.position, 0.5f)) cameraSpots.push_back(spot);
    }
}

void TrackLayout::BuildProps() {
    const auto& s = line_.samples();
    const int n = static_cast<int>(s.size());
    const float ds = line_.spacing();
    const float L = line_.Length();
    auto sideSpot = [&](float d, float sign, float extra) {
        CentrelineSample c = line_.At(d);
        Vector3 flatRight = Vec3::Normalize(Vec3::Cross(Vec3::up, c.forward));
        Vector3 p = c.position + flatRight * (sign * (c.width * 0.5f + track_.runoff + extra));
        return std::make_pair(p, c);
    };
    // A yaw of 0 looks along +z and 90 along +x, because x is passed to atan2 first.
    auto yawFacingRoad = [](const Vector3& from, const Vector3& to) {
        Vector3 d = to - from;
        return std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    };
    // Props that come too near the road or overlap one already in the list are dropped silently.
    // Earlier kinds therefore win the space, and reordering the calls below changes which props
    // survive.
    auto add = [&](std::vector<PropSpot>& list, PropKind kind, Vector3 p, float yaw, float scale,
                   float radius) {
        if (!ClearOfRoad(p, radius)) return;
        for (const auto& o : list)
            if (glm::length(Vector2(o.position.x - p.x, o.position.z - p.z)) < o.radius + radius)
                return;
        list.push_back({kind, p, yaw, scale, radius});
    };
    const bool seaside = track_.look.sea;
    const bool street = track_.look.runoff == "asphalt";
    PropKind tree = seaside ? PropKind::Palm : PropKind::Tree;

    for (int v = 0; v < kEnvironmentVariants; ++v) {
        auto rng = PropRandom(track_.name, v);
        std::uniform_real_distribution<float> U(0.0f, 1.0f);
        auto& list = props[static_cast<size_t>(v)];
        list.clear();
        // Every variant: tyre stacks on the outside of the sharpest bends and flags at the line.
        for (int i = 0; i < n; i += std::max(1, static_cast<int>(40.0f / ds))) {
            const auto& c = s[static_cast<size_t>(i)];
            if (std::abs(c.curvature) < 1.0f / 60.0f) continue;
            float sign = c.curvature >= 0 ? -1.0f : 1.0f;
            auto [p, cc] = sideSpot(c.distance, sign, 1.5f);
            add(list, PropKind::Tyres, p, yawFacingRoad(p, cc.position), 1.0f, 0.8f);
        }
        for (float sign : {-1.0f, 1.0f}) {
            auto [p, cc] = sideSpot(0.0f, sign, 1.0f);
            add(list, PropKind::Flag, p, yawFacingRoad(p, cc.position), 1.0f, 0.5f);
        }

        float treeEvery = 18.0f, rockEvery = 0, standEvery = 0, houseEvery = 0, lampEvery = 0;
        switch (v) {
            case 0:
                treeEvery = 9.0f, rockEvery = 90.0f;
                break;
            case 1:
                treeEvery = 45.0f, rockEvery = 14.0f;
                break;
            case 2:
                treeEvery = 30.0f, standEvery = 1.0f;
                break;
            case 3:
                treeEvery = 40.0f, houseEvery = 26.0f;
                break;
            case 4:
                treeEvery = 30.0f, lampEvery = 50.0f, standEvery = 1.0f;
                break;
        }
        // Street tracks get half the trees and buildings in every variant: the township's 26 m
        // spacing shrinks to 18.2 m, and variants without houses get one try per side every 60 m.
        if (street) treeEvery *= 2.0f, houseEvery = houseEvery > 0 ? houseEvery * 0.7f : 60.0f;
        auto scatter = [&](float every, PropKind kind, float minOff, float maxOff, float radius,
                           float smin, float smax) {
            if (every <= 0) return;
            for (float d = 0; d < L; d += every) {
                float sign = U(rng) < 0.5f ? -1.0f : 1.0f;
                // Multiplying two random numbers crowds the props towards the road. Trees between
                // 6 and 90 m out average 6 + 84 / 4 = 27 m.
                float extra = minOff + (maxOff - minOff) * U(rng) * U(rng);
                auto [p, cc] = sideSpot(d + every * U(rng), sign, extra);
                // The draws are made before add decides, so a dropped prop does not shift the
                // random sequence. Adding, removing or reordering a draw moves every later prop of
                // the variant.
                float scale = smin + (smax - smin) * U(rng);
                add(list, kind, p, 360.0f * U(rng), scale, radius * scale);
            }
        };
        scatter(treeEvery, tree, 6.0f, 90.0f, 2.5f, 0.8f, 1.4f);
        if (v == 1) scatter(treeEvery, PropKind::Pine, 8.0f, 80.0f, 2.0f, 0.9f, 1.5f);
        scatter(rockEvery, PropKind::Rock, 4.0f, 70.0f, 2.0f, 0.6f, 2.2f);
        if (houseEvery > 0) {
            for (float d = 0; d < L; d += houseEvery) {
                for (float sign : {-1.0f, 1.0f}) {
                    if (U(rng) < 0.25f) continue;
                    auto [p, cc] = sideSpot(d, sign, 14.0f + 6.0f * U(rng));
                    add(list, PropKind::Building, p, yawFacingRoad(p, cc.position),
                        0.8f + 0.6f * U(rng), 9.0f);
                }
            }
        }
        if (standEvery > 0) {
            // Grandstands face the main straight and the two slowest bends.
            std::vector<float> at{-60.0f, 40.0f};
            // The list already holds two distances and stops at six, so at most the first four
            // zones in lap order are used.
            for (const auto& z : brakeZones) {
                if (at.size() >= 6) break;
                at.push_back(z.apex);
            }
            for (float d : at) {
                CentrelineSample c = line_.At(d);
                float sign = c.curvature >= 0 ? -1.0f : 1.0f;
                auto [p, cc] = sideSpot(d, sign, 12.0f);
                add(list, PropKind::Grandstand, p, yawFacingRoad(p, cc.position), 1.0f, 11.0f);
            }
        }
        if (lampEvery > 0) {
            for (float d = 0; d < L; d += lampEvery) {
                auto [p, cc] =
                    sideSpot(d, (static_cast<int>(d / lampEvery) % 2) ? 1.0f : -1.0f, 2.0f);
                add(list, PropKind::Lamp, p, yawFacingRoad(p, cc.position), 1.0f, 0.4f);
            }
        }
    }
    // Night: lamp posts along the whole lap on alternate sides, leaning over the road.
    nightLamps.clear();
    for (float d = 0; d < L; d += 45.0f) {
        float sign = (static_cast<int>(d / 45.0f) % 2) ? 1.0f : -1.0f;
        auto [p, cc] = sideSpot(d, sign, 1.2f);
        if (ClearOfRoad(p, 0.2f)) {
            Vector3 to = cc.position - p;
            nightLamps.push_back(
                {PropKind::Lamp, p, std::atan2(to.x, to.z) * Mathf::Rad2Deg, 1.0f, 0.3f});
        }
    }
}

// Collects every problem found instead of stopping at the first, and changes nothing in the
// layout.
std::vector<std::string> TrackLayout::Check() const {
    std::vector<std::string> problems;
    const std::string& name = track_.name;
    auto fail = [&](const std::string& what) { problems.push_back(name + ": " + what); };
    const float L = line_.Length();
    // Returns early because the checks below read the first and last node and look up samples,
    // which a layout that was never built does not have.
    if (routeNodes.size() < 8) {
        fail("the route has fewer than 8 nodes");
        return problems;
    }
    // Closed: the last node leads back to node 0 no further than the node spacing.
    float gap = Vec3::Distance(routeNodes.back().position, routeNodes.front().position);
    // The limit of 16 m leaves room for the rounded node spacing and for the racing line's
    // sideways drift between nodes.
    if (gap > kNodeSpacing * 1.6f) fail(engine::Str("the route does not close (gap ", gap, " m)"));
    for (size_t i = 0; i + 1 < routeNodes.size(); ++i)
        if (Vec3::Distance(routeNodes[i].position, routeNodes[i + 1].position) >
            kNodeSpacing * 1.6f)
            fail(engine::Str("route nodes ", i, " and ", i + 1, " are too far apart"));

    auto onRoad = [&](const Vector3& p, float margin) {
        float d = 0;
        int i = line_.Nearest(p, &d);
        return i >= 0 && d + margin <= line_.samples()[static_cast<size_t>(i)].width * 0.5f;
    };
    auto alongLap = [&](const Vector3& p) {
        int i = line_.Nearest(p);
        return line_.samples()[static_cast<size_t>(i)].distance;
    };

    if (gridSlots.size() < 8) fail("fewer than 8 grid slots");
    for (size_t i = 0; i < gridSlots.size(); ++i) {
        const auto& g = gridSlots[i];
        float d = alongLap(g.position);
        // Distances from the centreline run from 0 to L, so a slot behind the line shows up near
        // L. On a 3000 m lap the slot at -84 m reads about 2916, within the accepted 2250 to 2998.
        if (!(d > L * 0.75f && d < L - 2.0f))
            fail(engine::Str("grid slot ", i + 1, " is not behind the finish line"));
        if (!onRoad(g.position, 1.0f)) fail(engine::Str("grid slot ", i + 1, " is off the road"));
        for (size_t j = 0; j < i; ++j)
            if (Vec3::Distance(g.position, gridSlots[j].position) < 3.0f)
                fail(engine::Str("grid slots ", j + 1, " and ", i + 1, " overlap"));
    }
    auto triggerSpans = [&](const RoadTrigger& t, const std::string& what) {
        if (!onRoad(t.placement.position, 0.5f)) {
            fail(what + " is not on the route");
            return;
        }
        int i = line_.Nearest(t.placement.position);
        if (t.size.x < line_.samples()[static_cast<size_t>(i)].width)
            fail(what + " does not span the road");
    };
    triggerSpans(finishLine, "the finish line");
    for (size_t i = 0; i < checkpoints.size(); ++i)
        triggerSpans(checkpoints[i].trigger, engine::Str("checkpoint ", i + 1));
    for (size_t i = 0; i < nitroTriggers.size(); ++i)
        triggerSpans(nitroTriggers[i], engine::Str("nitro trigger ", i + 1));
    for (size_t z = 0; z < brakeZones.size(); ++z) {
        if (brakeZones[z].pieces.empty()) fail(engine::Str("brake zone ", z + 1, " is empty"));
        for (const auto& piece : brakeZones[z].pieces)
            triggerSpans(piece, engine::Str("brake zone ", z + 1));
        if (brakeZones[z].targetSpeed <= 0 || brakeZones[z].targetSpeed >= kAiTopSpeed)
            fail(engine::Str("brake zone ", z + 1, " has no sensible target speed"));
    }
    if (checkpoints.empty()) fail("no checkpoints");
    if (!onRoad(timeTrialStart.position, 1.0f)) fail("the time-trial start is off the road");

    // Barriers: every point of either barrier stays off the road surface.
    for (int side = 0; side < 2; ++side) {
        for (const auto& p : barrierLines[static_cast<size_t>(side)]) {
            float d = 0;
            int i = line_.Nearest(p, &d);
            // The nearest sample may belong to another part of the lap, so this also catches a
            // barrier that cuts across a neighbouring stretch. Only the first such point per side
            // is reported.
            if (d < line_.samples()[static_cast<size_t>(i)].width * 0.5f + 0.5f) {
                fail(engine::Str(
                    "the ", side == 0 ? "left" : "right", " barrier overlaps the road near ",
                    std::lround(line_.samples()[static_cast<size_t>(i)].distance), " m"));
                break;
            }
        }
    }
    for (int v = 0; v < kEnvironmentVariants; ++v)
        for (const auto& p : props[static_cast<size_t>(v)])
            if (!ClearOfRoad(p.position, p.radius * 0.99f)) {
                fail(engine::Str("a prop of the ", kEnvironmentNames[static_cast<size_t>(v)],
                                 " set stands on the road"));
                break;
            }
    return problems;
}

}  // namespace content
