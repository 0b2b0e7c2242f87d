#pragma once

#include "engine/core/core.h"

namespace hud {

/// A marker kept high above a racer (for the overhead map), following it and turned with its
/// heading, at the height taken when the scene started.
class RacerPointer : public engine::Component {
    ENGINE_COMPONENT(RacerPointer)
  public:
    engine::Ref<engine::Transform> target;
    /// Metres above the racer's starting height.
    float height = 25.0f;
    /// World height the marker keeps, metres.
    float wantedHeight = 0.0f;

    void Start() override;
    void Update() override;
};

}  // namespace hud
