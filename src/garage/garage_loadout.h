#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Mesh;
}

namespace garage {

/// Puts what the player bought and chose in the garage on the player's vehicle in a race: the
/// body colour and rim look, the fitted wheel set, the stat upgrades (engine torque, brakes,
/// steering and top speed). Sits in the race scene; acts once, as
/// soon as the player's vehicle exists and before it first moves.
class GarageLoadout : public engine::Component {
    ENGINE_COMPONENT(GarageLoadout)
  public:
    /// The garage's vehicle names in its list order (index = the upgrade keys' vehicle index).
    std::vector<std::string> vehicleNames;
    /// Colour of each body-colour look (by look index) for each vehicle index.
    std::vector<std::vector<engine::Color>> bodyColors;
    /// Colour of each rim look for each vehicle index.
    std::vector<std::vector<engine::Color>> rimColors;
    /// Rim meshes of the five wheel sets (0 is the standard set).
    std::vector<std::shared_ptr<engine::Mesh>> wheelSets, carWheelSets;
    /// Names of the parts the looks colour: the paintwork and the rims.
    std::string bodyPart = "Fairing", carBodyPart = "Body", rimPart = "Rim";
    /// Fraction of a stat gained per upgrade step (0.1 of a bar): top speed, engine torque,
    /// brakes, steering.
    float topSpeedPerStep = 0.04f, torquePerStep = 0.08f, brakePerStep = 0.08f,
          steerPerStep = 0.04f;
    /// Set once the vehicle has been fitted.
    bool applied = false;

    void Update() override;
    /// Fits `player` (the root of the player's vehicle) now.
    void Apply(engine::GameObject* player);
};

}  // namespace garage
