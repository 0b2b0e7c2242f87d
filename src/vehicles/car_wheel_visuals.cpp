/*
 * Copies the world pose of a wheel collider to the mount at the same index. Surplus entries of the
 * longer list are ignored, and pairs with a missing end are skipped.
 */
#include "vehicles/car_wheel_visuals.h"

#include <algorithm>

#include "engine/physics/wheel_collider.h"

namespace vehicles {

using namespace engine;

void CarWheelVisuals::LateUpdate() {
    const size_t count = std::min(wheelColliders.size(), mounts.size());
    for (size_t i = 0; i < count; ++i) {
        const WheelCollider* wheel = wheelColliders[i].Get();
        Transform* mount = mounts[i].Get();
        if (!wheel || !mount) continue;
        Vector3 position;
        Quaternion rotation;
        wheel->GetWorldPose(position, rotation);
        mount->SetPositionAndRotation(position, rotation);
    }
}

}  // namespace vehicles
