#pragma once

#include "engine/core/core.h"

namespace cameras {

/// Circles the player's vehicle at a fixed distance and height, on real time, so it keeps
/// turning while the game is paused (results screens, the garage turntable).
class OrbitAroundCamera : public engine::Component {
    ENGINE_COMPONENT(OrbitAroundCamera)
  public:
    /// The vehicle circled (the one tagged "Player" unless set).
    engine::Ref<engine::Transform> target;
    /// Horizontal distance from the target, metres.
    float distance = 7.0f;
    /// Height above the target's origin, metres.
    float height = 1.0f;
    /// Degrees per second of real time.
    float rotateSpeed = 5.0f;
    /// Current angle around the target, degrees.
    float x = 0.0f;

    void Update() override;
    void LateUpdate() override;

  private:
    void FindTarget();
};

}  // namespace cameras
