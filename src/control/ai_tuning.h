#pragma once

#include "engine/core/core.h"

namespace control {

/// How the AI should drive this vehicle, set by the designer on a vehicle template: whenever
/// an `OpponentControl` takes the vehicle (an opponent, or the player's vehicle handed to the AI)
/// it starts from these values instead of its defaults. A heavy car with a long wheelbase needs
/// more steering per degree of bearing than a motorbike, and can carry more speed through a
/// corner it is turning into.
class AiTuning : public engine::Component {
    ENGINE_COMPONENT(AiTuning)
  public:
    /// Steer per degree of bearing to the steer point.
    float steerSensitivity = 0.01f;
    /// Share of top speed aimed for at full caution, 0..1.
    float cautionSpeed = 0.3f;
    /// Degrees off the route at which caution is full.
    float cautionAngle = 45.0f;
    /// Largest sideways wander of the steer point, metres.
    float maxWanderDistance = 3.0f;
};

}  // namespace control
