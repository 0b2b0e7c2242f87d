#pragma once

#include "engine/core/engine_system.h"

namespace engine {

/// Runs the inverse-kinematics pass of every enabled animator on an active object, after the
/// frame's `LateUpdate` calls and before drawing.
class AnimationSystem final : public EngineSystem {
  public:
    void AfterLateUpdate() override;
};

}  // namespace engine
