#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace vehicles {

/// The root of a vehicle: an interpolated rigid body of `mass` kg with one box collider of
/// `bodySize` metres around `bodyCenter`, placed at the pose.
engine::GameObject* CreateVehicleRoot(const std::string& name, float mass,
                                      const engine::Vector3& bodySize,
                                      const engine::Vector3& bodyCenter,
                                      const engine::Vector3& position,
                                      const engine::Quaternion& rotation);

}  // namespace vehicles
