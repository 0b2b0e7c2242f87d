#pragma once

#include "engine/core/core.h"

namespace content {

/// Follows the player's vehicle from behind and above, smoothly, after every update of the
/// frame; before the player exists it stays where the scene put it.
class RaceCamera : public engine::Component {
    ENGINE_COMPONENT(RaceCamera)
  public:
    /// Metres behind and above the vehicle.
    float distance = 6.5f;
    float height = 2.4f;
    /// How quickly the camera closes on its place, 1/seconds.
    float damping = 6.0f;

    void LateUpdate() override;

  private:
    engine::Ref<engine::GameObject> target_;
};

}  // namespace content
