#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace content {

/// One vehicle of the game's line-up.
struct VehicleModel {
    std::string name;         ///< template name: "PlayerVehicles/<name>", "Opponents/<name>"
    std::string description;  ///< one line for lists
    bool car = false;         ///< a car (for drift races) rather than a motorbike
    bool carPhysics = false;  ///< the car physics controller instead of `Car_Controller`
    float topSpeed = 190.0f;  ///< km/h
    float engineTorque = 1000.0f;
    float mass = 230.0f;          ///< kg, with rider
    float maxSteerAngle = 30.0f;  ///< degrees
    float brakeTorque = 1000.0f;
    engine::Color paint{0.8f, 0.1f, 0.1f, 1};
    engine::Color trim{0.1f, 0.1f, 0.1f, 1};
    engine::Color riderSuit{0.15f, 0.15f, 0.2f, 1};
    engine::Color helmet{0.9f, 0.9f, 0.9f, 1};
};

/// The line-up: four motorbikes and two cars, in list order.
const std::vector<VehicleModel>& VehicleModels();
/// Names of the motorbikes (the vehicles a quick race can use), in list order.
std::vector<std::string> MotorbikeNames();
/// Registers every vehicle as a player template ("PlayerVehicles/<name>", tagged "Player",
/// driven by `PlayerControl`) and as an opponent template ("Opponents/<name>", driven by
/// `OpponentControl`).
void RegisterVehicleTemplates();

}  // namespace content
