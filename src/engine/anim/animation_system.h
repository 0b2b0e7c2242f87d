#pragma once

#include "engine/core/engine_system.h"

namespace engine {

/// Runs the inverse-kinematics pass of every enabled animator on an active object, after the
/// frame's `LateUpdate` calls and before drawing.
class AnimationSystem final : public EngineSystem {
  public:
    void AfterLateUpdate() override;
    /// Poses are only seen when frames are drawn: a headless run that draws nothing (the null
    /// renderer counting frames) turns this off and the inverse-kinematics pass is skipped.
    bool posesSeen = true;
};

}  // namespace engine
