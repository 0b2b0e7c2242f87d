#pragma once

#include "engine/core/core.h"

namespace cameras {

/// Keeps the minimap camera above the player's vehicle and, optionally, turned with it.
class MinimapFollowTarget : public engine::Component {
    ENGINE_COMPONENT(MinimapFollowTarget)
  public:
    /// The vehicle followed (the one tagged "Player").
    engine::Ref<engine::Transform> target;
    /// Height the camera hovers at, metres.
    float height = 100.0f;
    /// Follow the target's horizontal position.
    bool followPosition = false;
    /// Turn with the target's heading (pitch and roll stay).
    bool followRotation = false;

    void Update() override;
    void LateUpdate() override;

  private:
    void FindTarget();
};

}  // namespace cameras
