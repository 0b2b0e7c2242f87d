#pragma once

#include "engine/core/core.h"

namespace hud {

/// A marker kept high above a racer (for the overhead map), following it up and down hills
/// and turned with its heading. It sits on the "Minimap" layer, which only the overhead map
/// draws, so it never comes between a camera and the road.
class RacerPointer : public engine::Component {
    ENGINE_COMPONENT(RacerPointer)
  public:
    engine::Ref<engine::Transform> target;
    /// Metres above the racer.
    float height = 25.0f;
    /// World height of the marker, metres: the racer's height plus `height`.
    float wantedHeight = 0.0f;

    void Start() override;
    void Update() override;
};

}  // namespace hud
