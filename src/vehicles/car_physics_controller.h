#pragma once

#include <vector>

#include "engine/core/core.h"

namespace vehicles {

/// The physics-driven car's side of the racer contract. The race enables it, the AI feeds it,
/// the replay records and plays back its inputs, and the interface reads its speed and gear.
class CarPhysicsController : public engine::Component {
    ENGINE_COMPONENT(CarPhysicsController)
  public:
    /// While false the car ignores its inputs; the AI steers only while it is true.
    bool canControl = false;
    /// While true no input device is read: the car drives from the four inputs below.
    bool externalInput = false;
    /// Throttle, 0..1.
    float throttleInput = 0.0f;
    /// Brake, 0..1.
    float brakeInput = 0.0f;
    /// Steer: negative left, positive right.
    float steerInput = 0.0f;
    /// Handbrake, 0..1.
    float handbrakeInput = 0.0f;
    /// Current speed in the shared unit setting, unrounded.
    float speed = 0.0f;
    /// The speed the AI aims for outside brake zones.
    float maxSpeed = 0.0f;
    int currentGear = 0;
    /// Where fitted wheels go: one mount per wheel, the visual wheel below it.
    std::vector<engine::Ref<engine::Transform>> wheelMounts;
    /// Index of the wheel set fitted last; -1 for the car's own wheels.
    int fittedWheelSet = -1;
};

}  // namespace vehicles
