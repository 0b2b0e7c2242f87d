#pragma once

#include "engine/core/core.h"

namespace race {

/// Parent of the race's checkpoints; they count in hierarchy order.
class CheckpointContainer : public engine::Component {
    ENGINE_COMPONENT(CheckpointContainer)
};

}  // namespace race
