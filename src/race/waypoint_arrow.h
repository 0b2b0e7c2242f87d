#pragma once

#include "engine/core/core.h"

namespace race {

class Statistics;

/// Turns the on-screen arrow (the scene object named "WaypointArrow") towards the racer's next
/// path node while the race runs.
class WaypointArrow : public engine::Component {
    ENGINE_COMPONENT(WaypointArrow)
  public:
    engine::Ref<Statistics> _stats;
    engine::Ref<engine::Transform> waypointArrow;
    /// Turn rate factor, per second.
    float rotateSpeed = 2.0f;
    bool show = true;

    void Start() override;
    void Update() override;
};

}  // namespace race
