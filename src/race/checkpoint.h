#pragma once

#include "engine/core/core.h"

namespace race {

/// What passing a checkpoint does.
enum class CheckpointType { Speedtrap = 0, TimeCheckpoint = 1 };

/// A checkpoint marker on the track (a trigger volume on the "Ignore Raycast" layer).
class Checkpoint : public engine::Component {
    ENGINE_COMPONENT(Checkpoint)
  public:
    CheckpointType checkpointType = CheckpointType::Speedtrap;
    /// Seconds added to the lap timer at a time checkpoint.
    float timeToAdd = 10.0f;
};

}  // namespace race
