#pragma once

#include "content/vehicle/vehicle_templates.h"

namespace engine {
class GameObject;
}

namespace content {

/// Dresses a car built by `vehicles::BuildCar`: a painted body with bonnet, boot and a glazed
/// cabin, bumpers, head and tail lamps (the brake lamps in the car's brake-light group), and a
/// tyre and rim on a mount per wheel that follows its wheel collider, so the wheels roll and
/// steer. The car physics controller's wheel mounts are those mounts, so fitted wheel sets roll
/// and steer too.
void BuildCarLooks(engine::GameObject* car, const VehicleModel& v);

}  // namespace content
