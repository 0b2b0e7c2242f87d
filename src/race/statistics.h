#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "race/checkpoint.h"
#include "vehicles/racer_mark.h"

namespace engine {
class Rigidbody;
}

namespace race {

class ProgressTracker;
class RaceParts;

/// A racer's displayed names.
struct RacerDetails {
    std::string racerName;
    /// Shown on the grid and the results.
    std::string vehicleName;
};

/// The race of one racer: path nodes passed, laps at the finish line, checkpoints and speed
/// traps, lap and total timers, best laps, wrong-way and respawn checks, and its finish.
/// A racer is a root object carrying this component.
class Statistics : public engine::Component, public vehicles::RacerMark {
    ENGINE_COMPONENT(Statistics)
  public:
    RacerDetails racerDetails;
    /// Position, 1-based, written by the standings.
    int rank = 0;
    /// Lap being driven, 1-based once the scene has started.
    int lap = 0;
    /// Time checkpoints passed.
    int checkpoint = 0;
    std::string currentLapTime;
    /// Empty until a lap is completed.
    std::string prevLapTime;
    std::string totalRaceTime;
    std::string bestLapTime;
    /// Seconds; counts up, or down in count-down modes.
    float lapTimeCounter = 0.0f;
    /// Seconds since the start.
    float totalTimeCounter = 0.0f;
    float prevLapCounter = 0.0f;
    /// Best lap of this race in seconds; 0 while there is none.
    float bestLapCounter = 0.0f;
    float dotProduct = 0.0f;
    /// Metres within which the look-ahead target passes a path node.
    float registerDistance = 10.0f;
    /// Seconds spent upside down (or the wrong way when that forces respawns).
    float reviveTimer = 0.0f;
    /// Seconds spent going the wrong way.
    float wrongwayTimer = 0.0f;
    /// Where the racer is put back when it respawns.
    engine::Ref<engine::Transform> lastPassedNode;
    /// The look-ahead target, set by the racer's progress tracker.
    engine::Ref<engine::Transform> target;
    /// Index of the next path node to reach.
    int currentNodeNumber = 0;
    std::vector<engine::Ref<engine::Transform>> path;
    std::vector<bool> passednodes;
    /// Checkpoints that count in this mode.
    std::vector<engine::Ref<engine::Transform>> checkpoints;
    std::vector<bool> passedcheckpoints;
    bool finishedRace = false;
    bool knockedOut = false;
    bool goingWrongway = false;
    /// Set once the last path node was passed this lap: the finish line may count a lap.
    bool passedAllNodes = false;
    /// Laps never finish the race (time trials).
    bool infiniteLaps = false;
    /// Sum of speed-trap readings.
    float speedRecord = 0.0f;
    /// Times this racer was put back on the route in this race (stuck, upside down, or asked).
    int respawns = 0;
    /// Place in the order the racers finished, 1-based; 0 while still racing.
    int finishOrder = 0;
    /// `totalTimeCounter` when the racer finished, seconds.
    float finishTime = 0.0f;
    /// Game time (`Time::time`) when the racer finished; negative while still racing.
    double finishedAt = -1.0;
    /// Longest time in this race, seconds, that the racer went without getting further along
    /// the route and without being put back on it.
    float longestStall = 0.0f;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;

    /// Counts a lap at the finish line.
    void NewLap();
    /// Registers a passed checkpoint of `type`, worth `timeAdd` seconds at time checkpoints.
    void RegisterCheckpoint(CheckpointType type, float timeAdd);
    /// Keeps the race best and the player's stored best lap of the track.
    void CheckForBestTime();
    /// Ends this racer's race.
    void FinishRace();
    /// Time trials: keeps the best lap on the racer's ghost and sends a ghost of it off with the
    /// next lap (`firstLap`: no best lap yet; `beatLastLap`: this lap is the new best).
    void GhostVehicleLogic(bool firstLap, bool beatLastLap);
    /// Time trials: sends the best lap kept from earlier runs off as a ghost, if there is one.
    void StartStoredGhost();
    /// Hands the racer to the AI.
    void AIMode();
    /// Gives the racer back to the player.
    void PlayerMode();

    /// Handles a trigger volume the racer's collider entered: finish lines and checkpoints.
    void TriggerEntered(engine::GameObject* other);

    /// The racer's current speed reading, in its controller's unit (0 without one).
    float CurrentSpeedReading() const;
    /// Seconds since the racer last got further along the route (or was put back on it).
    float StallTime() const { return stallTimer_; }
    /// Seconds of the lap being ridden, whichever way the lap timer counts.
    float LapTime() const;
    /// True when moving from `from` to `to` crosses a finish line forwards anywhere a racer can
    /// ride, also beside its trigger volume.
    bool CrossesFinishLine(const engine::Vector3& from, const engine::Vector3& to) const;

  private:
    void GetPath();
    void CalculateRaceTimes();
    void CheckForWrongway();
    void CheckForRespawn();
    void TrackStall();
    void StoreBestTime(const std::string& scene, float lapTime);
    void AnnounceBestTime();
    /// A white message on the race interface, for `seconds` of game time.
    void ShowInfo(const std::string& text, float seconds);
    /// The scene race's parts, or null.
    static RaceParts* Parts();
    engine::Vector3 lastPosition_{0.0f};
    /// m/s: the rigid body's speed, or the racer's measured movement without a dynamic body.
    float bodySpeed_ = 0.0f;
    /// `totalTimeCounter` when the lap being ridden began.
    float lapStartTime_ = 0.0f;
    struct FinishLine {
        engine::Ref<engine::Transform> line;
        /// Half the trigger's size, metres, in the line's axes.
        engine::Vector3 halfSize{0.0f};
    };
    std::vector<FinishLine> finishLines_;
    float stallTimer_ = 0.0f;
    float stallBest_ = 0.0f;
    bool stallStarted_ = false;
    int respawnsSeen_ = 0;
    engine::CachedComponent<engine::Rigidbody> body_;
    engine::CachedComponent<ProgressTracker> tracker_;
};

}  // namespace race
