#pragma once

#include <vector>

#include "engine/core/core.h"

namespace engine {
class WheelCollider;
}

namespace vehicles {

/// Puts each visual wheel where its wheel collider says, every frame: on the suspension, turned
/// by the steering and rolling with the wheel's spin. The visual wheel is whatever hangs under
/// the mount (the car's own tyre and rim, or a fitted wheel set).
class CarWheelVisuals : public engine::Component {
    ENGINE_COMPONENT(CarWheelVisuals)
  public:
    /// Pairs by index: `mounts[i]` follows `wheelColliders[i]`.
    std::vector<engine::Ref<engine::WheelCollider>> wheelColliders;
    std::vector<engine::Ref<engine::Transform>> mounts;

    void LateUpdate() override;
};

}  // namespace vehicles
