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

/// The racing line of a track: a closed, smooth loop through the path nodes (every transform
/// below this object, depth-first in hierarchy order). Node 0 is the start; after the last node
/// the loop closes back to node 0. Position and direction vary continuously with distance.
class WaypointCircuit : public engine::Component {
    ENGINE_COMPONENT(WaypointCircuit)
  public:
    /// Cumulative distance in metres from node 0 to each node along the loop; the extra last
    /// element is the length of one full lap.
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
    /// The path nodes in order.
    std::vector<engine::Transform*> Nodes() const;
    /// Re-reads the node positions and rebuilds the loop (after nodes were moved).
    void CachePositionsAndDistances();

  private:
    /// Where on the spline `dist` lies: its segment and parameter; false where the route has
    /// no length, with `fallback` the point to give.
    bool Find(float dist, int& segment, float& t, engine::Vector3& fallback);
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
};

}  // namespace race
