#pragma once

#include "engine/core/engine_system.h"
#include "engine/platform/prefs.h"

namespace engine {

/// Gives the preference store a turn every frame to save changes that met another program's
/// lock.
class PrefsSystem : public EngineSystem {
  public:
    void PollInput() override { Prefs::RetryPending(); }
};

}  // namespace engine
