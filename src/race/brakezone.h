#pragma once

#include "engine/core/core.h"

namespace race {

/// A zone in which AI racers brake to `targetSpeed` (in the AI's speed unit).
class Brakezone : public engine::Component {
    ENGINE_COMPONENT(Brakezone)
  public:
    float targetSpeed = 50.0f;
};

}  // namespace race
