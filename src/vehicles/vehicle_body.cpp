/*
 * Creates the posed root object of a vehicle with its rigid body and box collider, ready for a
 * builder to add the rest.
 */
#include "vehicles/vehicle_body.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace vehicles {

using namespace engine;

GameObject* CreateVehicleRoot(const std::string& name, float mass, const Vector3& bodySize,
                              const Vector3& bodyCenter, const Vector3& position,
                              const Quaternion& rotation) {
    GameObject* root = GameObject::Create(name);
    root->transform()->SetPositionAndRotation(position, rotation);
    auto* body = root->AddComponent<Rigidbody>();
    body->mass = mass;
    // Draws the body between physics steps, so it moves smoothly when frames and steps do not
    // coincide.
    body->interpolation = RigidbodyInterpolation::Interpolate;
    auto* box = root->AddComponent<BoxCollider>();
    box->size = bodySize;
    box->center = bodyCenter;
    return root;
}

}  // namespace vehicles
