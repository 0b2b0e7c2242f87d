#pragma once

namespace testing_support {

/// Puts the game's process-wide settings (the level chosen, the garage's day or night and
/// pending reward, the autopilot, the replay waiting to play, ...) back to what a freshly
/// started game has, so that no test sees what an earlier one in the same program left.
void ResetGameGlobals();

}  // namespace testing_support
