#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/mesh/mesh_data.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
class Material;
class Transform;
}  // namespace engine

namespace content {

/// One vehicle of the game's line-up, as its file in assets/vehicles/ gives it (docs/vehicles.md).
struct VehicleModel {
    std::string name;         ///< template name: "PlayerVehicles/<name>", "Opponents/<name>"
    std::string description;  ///< one line for lists
    std::string file;         ///< the file it came from, for messages
    int order = 0;            ///< place in the line-up (then by name)
    int price = 0;            ///< garage price; 0 means owned from the start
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

/// A vehicle as the garage shows it: the looks without physics or controls. The root's first
/// five children are the wheel-set variants (only set 0 active); it has a box collider for
/// turning it by dragging.
struct DisplayModel {
    engine::GameObject* root = nullptr;
    /// The paintwork's material and the rims' material (shared by every wheel set).
    std::shared_ptr<engine::Material> body, rims;
};
DisplayModel BuildDisplayModel(const VehicleModel& v, engine::Transform* parent);
/// The rim of wheel set 0..4 (0 is the standard set every vehicle leaves the factory with).
MeshData WheelSetRim(int wheelSet, bool car);

/// The line-up read from assets/vehicles/ (four motorbikes and two cars ship), in list order;
/// files that fail their checks are left out with one logged line each.
const std::vector<VehicleModel>& VehicleModels();
/// Names of the motorbikes (the vehicles a quick race can use), in list order.
std::vector<std::string> MotorbikeNames();
/// Registers every vehicle as a player template ("PlayerVehicles/<name>", tagged "Player",
/// driven by `PlayerControl`) and as an opponent template ("Opponents/<name>", driven by
/// `OpponentControl`).
void RegisterVehicleTemplates();

}  // namespace content
