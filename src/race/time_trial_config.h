#pragma once

#include "engine/core/core.h"

namespace race {

/// The flying start of a time trial, on the player's vehicle. It sets the race running and
/// lets the vehicle roll from the time-trial start point to the line (driven by the AI when
/// the race manager's `timeTrialAutoDrive` is set); the timed run starts as the vehicle crosses
/// the line, and the component then removes itself.
class TimeTrialConfig : public engine::Component {
    ENGINE_COMPONENT(TimeTrialConfig)
  public:
    /// Set while the start sequence runs.
    bool runningRoutine = false;

    /// The approach: `Racing`, the player camera, AI or player driving, controllable.
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    /// Handles a trigger volume the vehicle entered: the finish line starts the run.
    void TriggerEntered(engine::GameObject* other);
    /// "GO!", the race and its timers, ghost recording, the player's control; 1 s later the
    /// text clears and the component goes.
    engine::Routine StartTimeTrial();
};

}  // namespace race
