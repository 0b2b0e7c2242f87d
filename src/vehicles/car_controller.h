#pragma once

#include "engine/core/core.h"
#include "vehicles/speed_unit.h"

namespace vehicles {

/// The car controller's side of the racer contract: what the race, the input, the AI, the
/// replay and the interface write and read on a car. Its drive reads these members.
class Car_Controller : public engine::Component {
    ENGINE_COMPONENT(Car_Controller)
  public:
    /// While false the car takes no drive from its inputs; a race sets it when racing begins.
    bool controllable = false;
    /// Throttle demand, 0..1.
    float motorInput = 0.0f;
    /// Brake demand, 0..1; braking at standstill or rolling backwards reverses.
    float brakeInput = 0.0f;
    /// Steer demand: negative left, positive right; the AI may pass values beyond ±1.
    float steerInput = 0.0f;
    /// Handbrake demand, 0..1.
    float handbrakeInput = 0.0f;
    /// While true and nitro is left, the car boosts.
    bool usingNitro = false;
    /// Current speed in `_speedUnit`, already rounded to a whole number.
    float currentSpeed = 0.0f;
    SpeedUnit _speedUnit = SpeedUnit::MPH;
    /// The speed the AI aims for outside brake zones, in `_speedUnit`.
    float topSpeed = 0.0f;
    int currentGear = 0;
    /// Fill of the nitro tank, 0..1.
    float nitroCapacity = 1.0f;
    /// While true no drift points accrue.
    bool onPenaltySurface = false;
    /// The brake light objects; may be absent (ghost copies have none).
    engine::Ref<engine::GameObject> brakelightGroup;
};

}  // namespace vehicles
