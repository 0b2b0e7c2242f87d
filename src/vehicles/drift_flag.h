#pragma once

#include "engine/core/core.h"

namespace vehicles {

/// The side of the drift scorer that vehicles write: the scorer derives from this, and a
/// vehicle's controller sets `drifting` every frame while its wheels slide sideways.
class DriftFlag : public engine::Component {
  public:
    /// The vehicle slides sideways (rear wheel's sideways slip at least 0.2).
    bool drifting = false;
};

}  // namespace vehicles
