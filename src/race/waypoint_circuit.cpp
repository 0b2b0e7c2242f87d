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

const Vector3& WaypointCircuit::Point(int index) const {
    const int n = static_cast<int>(points_.size());
    return points_[((index % n) + n) % n];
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
    const int n = static_cast<int>(points_.size());
    const Knots k =
        static_cast<int>(knots_.size()) == n ? knots_[((segment % n) + n) % n] : KnotsOf(segment);
    const float t0 = 0.0f, t1 = k.t1, t2 = k.t2, t3 = k.t3;
    const float u = t1 + (t2 - t1) * t;
    const Vector3 a1 = ((t1 - u) * p0 + (u - t0) * p1) / (t1 - t0);
    const Vector3 a2 = ((t2 - u) * p1 + (u - t1) * p2) / (t2 - t1);
    const Vector3 a3 = ((t3 - u) * p2 + (u - t2) * p3) / (t3 - t2);
    const Vector3 b1 = ((t2 - u) * a1 + (u - t0) * a2) / (t2 - t0);
    const Vector3 b2 = ((t3 - u) * a2 + (u - t1) * a3) / (t3 - t1);
    return ((t2 - u) * b1 + (u - t1) * b2) / (t2 - t1);
}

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
}

bool WaypointCircuit::Find(float dist, int& segment, float& t, Vector3& fallback) {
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

    // The segment whose start lies at or before d.
    auto it = std::upper_bound(distances.begin(), distances.end() - 1, d);
    segment = std::clamp(static_cast<int>(it - distances.begin()) - 1, 0, n - 1);
    float local = d - distances[segment];
    const float* table = &sampleLengths_[static_cast<size_t>(segment) * (kSamples + 1)];
    int k = static_cast<int>(std::upper_bound(table, table + kSamples + 1, local) - table) - 1;
    k = std::clamp(k, 0, kSamples - 1);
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

RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
    RoutePoint point;
    int segment = 0;
    float t = 0.0f;
    if (!Find(dist, segment, t, point.position)) return point;
    point.position = Evaluate(segment, t);
    point.direction = DirectionAt(segment, t);
    return point;
}

Vector3 WaypointCircuit::GetRoutePosition(float dist) {
    int segment = 0;
    float t = 0.0f;
    Vector3 position(0.0f);
    return Find(dist, segment, t, position) ? Evaluate(segment, t) : position;
}

Vector3 WaypointCircuit::GetRouteDirection(float dist) {
    int segment = 0;
    float t = 0.0f;
    Vector3 unused(0.0f);
    return Find(dist, segment, t, unused) ? DirectionAt(segment, t) : RoutePoint{}.direction;
}

}  // namespace race
