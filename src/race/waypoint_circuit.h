#pragma once

#include <vector>

#include "engine/core/core.h"

namespace race {

/// A point of the route: where it is and which way it runs there.
struct RoutePoint {
    engine::Vector3 position{0.0f};
    /// Unit length, along the direction of travel.
    engine::Vector3 direction{0.0f, 0.0f, 1.0f};
};

/// Where one caller's last lookup on a route ended. A lookup handed it tries that place and the
/// next one before it searches: it gives exactly what it gives without, only sooner for a caller
/// that asks for about the same distance each frame.
struct RouteCursor {
    int segment = -1;
    int sample = -1;
};

/// The racing line of a track: a closed, smooth loop through the path nodes (every transform
/// below this object, depth-first in hierarchy order). Node 0 is the start; after the last node
/// the loop closes back to node 0. Position and direction vary continuously with distance.
class WaypointCircuit : public engine::Component {
    ENGINE_COMPONENT(WaypointCircuit)
  public:
    /// Cumulative distance in metres from node 0 to each node along the loop; the extra last
    /// element is the length of one full lap. Written only when the loop is rebuilt.
    std::vector<float> distances;

    void Awake() override;

    /// The length of one lap in metres (0 with fewer than two nodes).
    float Length() const { return distances.empty() ? 0.0f : distances.back(); }
    /// The route at `dist` metres from node 0; any distance, negative ones included, is
    /// wrapped into one lap.
    RoutePoint GetRoutePoint(float dist);
    /// What `GetRoutePoint(dist)` gives, only the position or only the direction (each
    /// cheaper than the whole point).
    engine::Vector3 GetRoutePosition(float dist);
    engine::Vector3 GetRouteDirection(float dist);
    /// The same, starting from where `cursor` says the caller's last lookup ended, and leaving
    /// it where this one ends.
    RoutePoint GetRoutePoint(float dist, RouteCursor& cursor);
    engine::Vector3 GetRoutePosition(float dist, RouteCursor& cursor);
    engine::Vector3 GetRouteDirection(float dist, RouteCursor& cursor);
    /// Changes with every rebuild of any route, and is never 0 once this one is built: a route
    /// point kept with it is still the point while it is the same.
    uint64_t version() const { return version_; }
    /// The path nodes in order.
    std::vector<engine::Transform*> Nodes() const;
    /// Re-reads the node positions and rebuilds the loop (after nodes were moved).
    void CachePositionsAndDistances();

  private:
    /// Where on the spline `dist` lies: its segment and parameter; false where the route has
    /// no length, with `fallback` the point to give.
    bool Find(float dist, RouteCursor& at, float& t, engine::Vector3& fallback);
    /// The segment whose start lies at or before `d` (the one after the last start at or before
    /// it, less one), trying `hint` and the segment after it first.
    int SegmentOf(float d, int hint) const;
    /// The sample step of `segment`'s table that `local` metres into it lie in, trying `hint`
    /// and the step after it first.
    int SampleOf(int segment, float local, int hint) const;
    /// `index` brought into the loop's nodes, as `((index % n) + n) % n`.
    int Wrap(int index) const;
    engine::Vector3 DirectionAt(int segment, float t) const;
    engine::Vector3 Evaluate(int segment, float t) const;
    engine::Vector3 Tangent(int segment, float t) const;
    const engine::Vector3& Point(int index) const;

    std::vector<engine::Vector3> points_;
    /// Per segment, the spline's knots t1, t2, t3 (t0 is 0), which depend on its four points
    /// only.
    struct Knots {
        float t1, t2, t3;
    };
    std::vector<Knots> knots_;
    Knots KnotsOf(int segment) const;
    /// Per segment, arc length at each of kSamples + 1 evenly spaced spline parameters.
    std::vector<float> sampleLengths_;
    bool cached_ = false;
    /// The starts and every table never decrease (and hold no NaN), so the segment or sample
    /// step that holds a distance is the one a binary search finds: only then are hints tried.
    bool ordered_ = false;
    uint64_t version_ = 0;
    static inline uint64_t builds_ = 0;
};

}  // namespace race
