#pragma once

#include <string>

#include "engine/core/core.h"

namespace race {

class RaceManager;

/// Turns the race settings the garage stored into the race controller's configuration when a
/// race scene is created. Each stored key is applied only when present.
class DataLoader : public engine::Component {
    ENGINE_COMPONENT(DataLoader)
  public:
    /// Resource folder of the player vehicle templates.
    std::string ResourceFolder = "PlayerVehicles/";

    /// Applies the stored race preferences to the scene's race controller.
    void LoadRacePreferences();
    /// Applies them to `manager`.
    void LoadRacePreferences(RaceManager& manager);
};

}  // namespace race
