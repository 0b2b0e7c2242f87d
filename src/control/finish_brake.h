#pragma once

#include "engine/core/core.h"

namespace control {

/// Brings a racer whose race is over and whom nobody drives any more to a stop: throttle and
/// nitro off, full brake while it still rolls forwards, the front kept pointing along the route
/// (at the racer's look-ahead target), and once it stands the controller is switched off so the
/// brake holds it. The race adds it to a finished racer that is not handed to the AI.
class FinishBrake : public engine::Component {
    ENGINE_COMPONENT(FinishBrake)
  public:
    /// Forward speed, m/s, at or below which the vehicle counts as standing.
    float standingSpeed = 0.5f;
    /// Steer per degree of bearing to the look-ahead target.
    float steerSensitivity = 0.01f;
    /// True once the vehicle has come to a stop.
    bool stopped = false;

    void FixedUpdate() override;
};

}  // namespace control
