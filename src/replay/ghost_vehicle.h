#pragma once

#include "engine/core/core.h"
#include "replay/vehicle_frames.h"
#include "replay/vehicle_state.h"

namespace replay {

/// The time-trial ghost, both sides of it. On the player's vehicle it records the lap being
/// driven and keeps the best lap so far; on a copy of that vehicle (made by the race manager at
/// each completed lap) it plays the best lap back from its start and removes the copy when the
/// frames run out. The copy is stripped of race logic, sound and effects first (`StartGhost`).
class GhostVehicle : public engine::Component {
    ENGINE_COMPONENT(GhostVehicle)
  public:
    using VehicleState = replay::VehicleState;
    using MotorbikeChassisState = replay::MotorbikeChassisState;

    /// On the player's vehicle: the lap being recorded. On a ghost: the frames it plays.
    FrameList<VehicleState> vehicleState;
    /// The best lap's frames so far.
    FrameList<VehicleState> vehicleStateCache;
    /// Chassis frames, one per vehicle frame while the vehicle has a chassis.
    FrameList<MotorbikeChassisState> motorbikeChassisState;
    /// The chassis frames of the best lap, cached, restored and cleared with the vehicle frames
    /// so that both lists always describe the same steps.
    FrameList<MotorbikeChassisState> motorbikeChassisStateCache;
    /// Pitch and yaw of the chassis (leaning only rolls it).
    engine::Vector2 chassisRest{0.0f};
    /// Record a frame every physics step.
    bool record = false;
    /// Play a frame every physics step.
    bool play = false;
    engine::Ref<vehicles::Car_Controller> carController;
    engine::Ref<vehicles::Motorbike_Controller> motorbikeController;
    engine::Ref<engine::Transform> motorbikeChassis;
    engine::Ref<vehicles::CarPhysicsController> carPhysicsController;
    /// Frame played last.
    int CurrentFrame = 0;
    /// Seconds of the best lap kept on file for this track and vehicle; 0 without one.
    float storedLapTime = 0.0f;

    void Start() override;
    void FixedUpdate() override;

    /// Turns a fresh copy of the player's vehicle into a ghost: playback on, and no statistics,
    /// progress, sound, particles, waypoint arrow, wheel effects, brake or other lights.
    void StartGhost();
    /// The lap just recorded becomes the best lap.
    void CacheValues();
    /// The best lap replaces the lap just recorded (when there is a best lap).
    void UseCachedValues();
    /// Starts the next lap's recording from nothing.
    void ClearValues();
    void Record();
    void Playback();

  private:
    FrameSource Source() const;
    bool warnedFull_ = false;
};

}  // namespace replay
