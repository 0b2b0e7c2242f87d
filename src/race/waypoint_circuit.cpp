#include "race/waypoint_circuit.h"

#include <algorithm>
#include <cmath>

#include "race/spawnpoint_container.h"

namespace race {

using namespace engine;

namespace {
// Arc length is tabulated at this many steps per segment; between them the spline parameter
// is interpolated linearly, which keeps position continuous in distance.
constexpr int kSamples = 32;
}  // namespace

void WaypointCircuit::Awake() {
    CachePositionsAndDistances();
}

std::vector<Transform*> WaypointCircuit::Nodes() const {
    return DescendantsInOrder(transform());
}

int WaypointCircuit::Wrap(int index) const {
    const int n = static_cast<int>(points_.size());
    // Callers ask at most one lap off, which needs no division.
    int i = index < 0 ? index + n : (index >= n ? index - n : index);
    if (i < 0 || i >= n) i = ((index % n) + n) % n;
    return i;
}

const Vector3& WaypointCircuit::Point(int index) const {
    return points_[Wrap(index)];
}

// Centripetal Catmull-Rom through the nodes, closed over the ends: it passes through every node,
// its tangent is continuous, and unlike the uniform kind it makes no loops or cusps where
// designers set short and long gaps side by side.
WaypointCircuit::Knots WaypointCircuit::KnotsOf(int segment) const {
    const Vector3& p0 = Point(segment - 1);
    const Vector3& p1 = Point(segment);
    const Vector3& p2 = Point(segment + 1);
    const Vector3& p3 = Point(segment + 2);
    // Knot spacing: the square root of each gap, never zero so that repeated nodes stay defined.
    auto knot = [](const Vector3& a, const Vector3& b) {
        return std::max(std::sqrt(Vec3::Distance(a, b)), 1e-3f);
    };
    const float t1 = 0.0f + knot(p0, p1);
    const float t2 = t1 + knot(p1, p2);
    const float t3 = t2 + knot(p2, p3);
    return {t1, t2, t3};
}

Vector3 WaypointCircuit::Evaluate(int segment, float t) const {
    const Vector3& p0 = Point(segment - 1);
    const Vector3& p1 = Point(segment);
    const Vector3& p2 = Point(segment + 1);
    const Vector3& p3 = Point(segment + 2);
    const Knots k = knots_.size() == points_.size() ? knots_[Wrap(segment)] : KnotsOf(segment);
    const float t0 = 0.0f, t1 = k.t1, t2 = k.t2, t3 = k.t3;
    const float u = t1 + (t2 - t1) * t;
    const Vector3 a1 = ((t1 - u) * p0 + (u - t0) * p1) / (t1 - t0);
    const Vector3 a2 = ((t2 - u) * p1 + (u - t1) * p2) / (t2 - t1);
    const Vector3 a3 = ((t3 - u) * p2 + (u - t2) * p3) / (t3 - t2);
    const Vector3 b1 = ((t2 - u) * a1 + (u - t0) * a2) / (t2 - t0);
    const Vector3 b2 = ((t3 - u) * a2 + (u - t1) * a3) / (t3 - t1);
    return ((t2 - u) * b1 + (u - t1) * b2) / (t2 - t1);
}

// Slope by finite difference, not unit length. At the ends the step is cut to one side, so t = 0
// divides by 0.001 instead of 0.002.
Vector3 WaypointCircuit::Tangent(int segment, float t) const {
    constexpr float h = 1e-3f;
    const float lo = std::max(t - h, 0.0f);
    const float hi = std::min(t + h, 1.0f);
    return (Evaluate(segment, hi) - Evaluate(segment, lo)) / (hi - lo);
}

void WaypointCircuit::CachePositionsAndDistances() {
    points_.clear();
    for (Transform* node : Nodes())
        points_.push_back(node->position());
    distances.clear();
    sampleLengths_.clear();
    knots_.clear();
    cached_ = true;
    ordered_ = false;
    version_ = ++builds_;
    const int n = static_cast<int>(points_.size());
    if (n < 2) return;
    for (int s = 0; s < n; ++s)
        knots_.push_back(KnotsOf(s));
    distances.reserve(n + 1);
    sampleLengths_.reserve(static_cast<size_t>(n) * (kSamples + 1));
    float total = 0.0f;
    for (int s = 0; s < n; ++s) {
        distances.push_back(total);
        Vector3 previous = Evaluate(s, 0.0f);
        float along = 0.0f;
        sampleLengths_.push_back(0.0f);
        for (int k = 1; k <= kSamples; ++k) {
            Vector3 p = Evaluate(s, static_cast<float>(k) / kSamples);
            along += Vec3::Distance(previous, p);
            sampleLengths_.push_back(along);
            previous = p;
        }
        total += along;
    }
    distances.push_back(total);
    auto ascending = [](const float* from, const float* to) {
        for (const float* v = from; v + 1 < to; ++v)
            if (!(v[0] <= v[1])) return false;
        return true;
    };
    // A NaN anywhere fails a comparison with its neighbour.
    ordered_ = ascending(distances.data(), distances.data() + distances.size());
    for (int s = 0; ordered_ && s < n; ++s) {
        const float* table = &sampleLengths_[static_cast<size_t>(s) * (kSamples + 1)];
        ordered_ = ascending(table, table + kSamples + 1);
    }
}

int WaypointCircuit::SegmentOf(float d, int hint) const {
    const int n = static_cast<int>(points_.size());
    // With the starts in order, a segment that begins at or before d and whose successor
    // begins after it is the only one the search below can find.
    auto holds = [&](int s) { return distances[s] <= d && (s + 1 == n || d < distances[s + 1]); };
    if (ordered_ && hint >= 0 && hint < n) {
        if (holds(hint)) return hint;
        const int next = hint + 1 == n ? 0 : hint + 1;
        if (holds(next)) return next;
    }
    auto it = std::upper_bound(distances.begin(), distances.end() - 1, d);
    return std::clamp(static_cast<int>(it - distances.begin()) - 1, 0, n - 1);
}

int WaypointCircuit::SampleOf(int segment, float local, int hint) const {
    const float* table = &sampleLengths_[static_cast<size_t>(segment) * (kSamples + 1)];
    auto holds = [&](int k) { return table[k] <= local && local < table[k + 1]; };
    if (ordered_ && hint >= 0 && hint < kSamples) {
        if (holds(hint)) return hint;
        if (hint + 1 < kSamples && holds(hint + 1)) return hint + 1;
    }
    int k = static_cast<int>(std::upper_bound(table, table + kSamples + 1, local) - table) - 1;
    return std::clamp(k, 0, kSamples - 1);
}

bool WaypointCircuit::Find(float dist, RouteCursor& at, float& t, Vector3& fallback) {
    if (!cached_) CachePositionsAndDistances();
    const int n = static_cast<int>(points_.size());
    if (n == 0) {
        fallback = transform()->position();
        return false;
    }
    const float length = Length();
    if (n < 2 || !(length > 0.0f)) {
        fallback = points_[0];
        return false;
    }
    if (!std::isfinite(dist)) dist = 0.0f;
    float d = dist - length * std::floor(dist / length);
    d = std::clamp(d, 0.0f, length);

    const int segment = SegmentOf(d, at.segment);
    // A new segment is entered at its start.
    const int sampleHint = segment == at.segment ? at.sample : 0;
    float local = d - distances[segment];
    const int k = SampleOf(segment, local, sampleHint);
    at.segment = segment;
    at.sample = k;
    const float* table = &sampleLengths_[static_cast<size_t>(segment) * (kSamples + 1)];
    const float span = table[k + 1] - table[k];
    const float frac = span > 0.0f ? std::clamp((local - table[k]) / span, 0.0f, 1.0f) : 0.0f;
    t = (static_cast<float>(k) + frac) / kSamples;
    return true;
}

Vector3 WaypointCircuit::DirectionAt(int segment, float t) const {
    Vector3 tangent = Tangent(segment, t);
    if (Vec3::SqrMagnitude(tangent) < 1e-12f) tangent = Point(segment + 1) - Point(segment);
    Vector3 direction = Vec3::Normalize(tangent);
    return Vec3::SqrMagnitude(direction) > 0.0f ? direction : Vec3::forward;
}

RoutePoint WaypointCircuit::GetRoutePoint(float dist, RouteCursor& cursor) {
    RoutePoint point;
    float t = 0.0f;
    if (!Find(dist, cursor, t, point.position)) return point;
    point.position = Evaluate(cursor.segment, t);
    point.direction = DirectionAt(cursor.segment, t);
    return point;
}

Vector3 WaypointCircuit::GetRoutePosition(float dist, RouteCursor& cursor) {
    float t = 0.0f;
    Vector3 position(0.0f);
    return Find(dist, cursor, t, position) ? Evaluate(cursor.segment, t) : position;
}

Vector3 WaypointCircuit::GetRouteDirection(float dist, RouteCursor& cursor) {
    float t = 0.0f;
    Vector3 unused(0.0f);
    return Find(dist, cursor, t, unused) ? DirectionAt(cursor.segment, t) : RoutePoint{}.direction;
}

RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
    RouteCursor none;
    return GetRoutePoint(dist, none);
}

Vector3 WaypointCircuit::GetRoutePosition(float dist) {
    RouteCursor none;
    return GetRoutePosition(dist, none);
}

Vector3 WaypointCircuit::GetRouteDirection(float dist) {
    RouteCursor none;
    return GetRouteDirection(dist, none);
}

}  // namespace race
