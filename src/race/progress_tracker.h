#pragma once

#include "engine/core/core.h"
#include "race/waypoint_circuit.h"

namespace race {

class Statistics;

/// Follows a racer along the route: its progress distance, a look-ahead target gliding ahead on
/// the racing line (which the AI steers at and the statistics pass nodes with), and its race
/// completion in percent.
class ProgressTracker : public engine::Component {
    ENGINE_COMPONENT(ProgressTracker)
  public:
    engine::Ref<WaypointCircuit> circuit;
    /// Metres the target runs ahead.
    float lookAheadForTargetOffset = 20.0f;
    /// Extra metres ahead per m/s of speed.
    float lookAheadForTargetFactor = 0.1f;
    /// Metres ahead of the point whose direction orients the target.
    float lookAheadForSpeedOffset = 20.0f;
    /// Extra metres ahead of that point per m/s of speed.
    float lookAheadForSpeedFactor = 0.5f;
    /// The look-ahead target object.
    engine::Ref<engine::Transform> target;
    engine::Ref<Statistics> _statistics;
    /// Metres along the route covered, growing over laps.
    float progressDistance = 0.0f;
    /// Percent of the whole race covered, two decimals.
    float raceCompletion = 0.0f;
    engine::Vector3 lastPosition{0.0f};
    /// Smoothed speed estimate, m/s.
    float speed = 0.0f;

    /// The route point at `progressDistance`.
    const RoutePoint& progressPoint() const { return progressPoint_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// The most a racer still riding lap `lap` (1-based) of `totalLaps` may have completed, in
    /// percent: one hundredth short of the end of that lap, so never 100.
    static float MaxCompletionOnLap(int lap, int totalLaps);
    /// `value` brought to two decimals, halves to the even hundredth.
    static float RoundCompletion(float value);

  private:
    RoutePoint progressPoint_;
    /// Where `progressPoint_` was found, and the build of the route it was found on (0: not
    /// yet): while both are the same, so is the point.
    float progressPointAt_ = 0.0f;
    uint64_t progressPointVersion_ = 0;
    /// Each of the three lookups a frame makes starts where it ended the frame before.
    RouteCursor targetCursor_, headingCursor_, progressCursor_;
};

}  // namespace race
