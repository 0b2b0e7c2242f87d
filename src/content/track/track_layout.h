#pragma once

#include <array>
#include <string>
#include <vector>

#include "content/track/centreline.h"
#include "content/track/track_definition.h"
#include "engine/core/math.h"

namespace content {

/// A position and an orientation in the world.
struct Placement {
    engine::Vector3 position;
    engine::Quaternion rotation{1, 0, 0, 0};
    float distance = 0.0f;  ///< metres along the lap (negative behind the finish line)
};

/// A trigger box across the road.
struct RoadTrigger {
    Placement placement;
    engine::Vector3 size;  ///< metres: across, up, along the road
};

/// A checkpoint of the lap: a speed trap or a time checkpoint.
struct CheckpointSpot {
    RoadTrigger trigger;
    bool speedTrap = false;
    float timeToAdd = 10.0f;  ///< seconds, tuned from the estimated riding time to the next one
};

/// A stretch before a slow bend where the AI brakes, made of overlapping boxes along the road.
struct BrakeZoneSpot {
    float start = 0.0f, apex = 0.0f, end = 0.0f;  ///< metres along the lap
    float targetSpeed = 50.0f;                    ///< km/h, the speed the bend is taken at
    std::vector<RoadTrigger> pieces;
};

/// Where a trackside camera stands and what it watches.
struct CameraSpot {
    engine::Vector3 position;
    engine::Vector3 lookAt;
    float distance = 0.0f;  ///< metres along the lap of the watched stretch
};

enum class PropKind { Tree, Pine, Palm, Rock, Grandstand, Building, Lamp, Flag, Tyres };

/// One prop of an environment variant.
struct PropSpot {
    PropKind kind = PropKind::Tree;
    engine::Vector3 position;
    float yaw = 0.0f;     ///< degrees
    float scale = 1.0f;   ///< 1 = the prop's natural size
    float radius = 1.0f;  ///< metres of ground it covers
};

/// Number of environment variants every track has.
inline constexpr int kEnvironmentVariants = 5;
/// Names of the variants, by index.
extern const std::array<const char*, kEnvironmentVariants> kEnvironmentNames;

/// Everything a race scene places along a track, derived from its definition: the racing line,
/// the grid behind the finish line, checkpoints and speed traps, brake zones before the slow
/// bends, nitro triggers on the long straights, the time-trial start, trackside camera spots,
/// barrier lines and the props of the five environment variants.
class TrackLayout {
  public:
    /// Grid slots every track has (enough for the largest field).
    static constexpr int kGridSlots = 20;
    /// Metres between route nodes.
    static constexpr float kNodeSpacing = 10.0f;
    /// km/h, the top speed the AI brake zones are laid out for.
    static constexpr float kAiTopSpeed = 200.0f;

    explicit TrackLayout(const TrackDefinition& track);

    const TrackDefinition& track() const { return track_; }
    const Centreline& line() const { return line_; }

    /// Ideal riding speed per centreline sample in m/s (cornering, braking and acceleration
    /// limits, capped at the track's reference speed).
    std::vector<float> speedProfile;
    /// Riding time from distance a to distance b (b > a, may run past a lap), seconds.
    float RidingTime(float from, float to) const;
    float estimatedLapTime = 0.0f;

    std::vector<Placement> routeNodes;  ///< node 0 on the finish line, then along the lap
    RoadTrigger finishLine;
    std::vector<Placement> gridSlots;         ///< slot 1 first, nearest the line
    std::vector<CheckpointSpot> checkpoints;  ///< in lap order
    float initialCheckpointTime = 30.0f;      ///< seconds on the clock at the start
    std::vector<BrakeZoneSpot> brakeZones;
    std::vector<RoadTrigger> nitroTriggers;
    Placement timeTrialStart;
    std::vector<CameraSpot> cameraSpots;
    /// Lines of the barrier bases, left and right of the road, one point per centreline sample.
    std::array<std::vector<engine::Vector3>, 2> barrierLines;
    /// Distance from the centre to each barrier's road-facing side, metres, per sample.
    std::array<std::vector<float>, 2> barrierOffsets;
    /// Props of each environment variant.
    std::array<std::vector<PropSpot>, kEnvironmentVariants> props;
    /// Lamp posts lit in night races.
    std::vector<PropSpot> nightLamps;

    /// Lateral offset of the racing line at a distance, metres right of the centre.
    float RacingLineOffset(float distance) const;

    /// Self-checks, in plain words (empty when every check passes): closed route, grid slots on
    /// the road behind the line, checkpoints, nitro triggers and brake zones on the route,
    /// barriers clear of the road, props clear of the road and the barriers.
    std::vector<std::string> Check() const;

  private:
    void BuildSpeedProfile();
    void BuildRoute();
    void BuildGrid();
    void BuildCheckpoints();
    void BuildBrakeZones();
    void BuildNitro();
    void BuildCameras();
    void BuildBarriers();
    void BuildProps();
    RoadTrigger AcrossRoad(float distance, float depth, float height) const;
    bool ClearOfRoad(const engine::Vector3& p, float radius) const;

    TrackDefinition track_;
    Centreline line_;
    std::vector<float> racingOffset_;  ///< per sample
};

}  // namespace content
