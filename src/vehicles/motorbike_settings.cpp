/*
 * Assembles a motorbike from its settings: the physics root first, then the visual chassis, the
 * wheel colliders and the sound sources, and last the controller, which is handed references to
 * all of them. The visual wheels and handlebars hang under the chassis and lean with it, while the
 * wheel colliders hang under the root and so stay out of the lean.
 */
#include "vehicles/motorbike_settings.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/wheels.h"
#include "vehicles/vehicle_body.h"

namespace vehicles {

using namespace engine;

namespace {

WheelCollider* MakeWheel(const MotorbikeSettings& s, Transform* root, const std::string& name,
                         float z) {
    GameObject* go = GameObject::Create(name, root);
    go->transform()->SetLocalPosition(Vector3(0.0f, s.wheelMountHeight, z));
    auto* wheel = go->AddComponent<WheelCollider>();
    wheel->radius = s.wheelRadius;
    wheel->suspensionDistance = s.suspensionDistance;
    wheel->forwardFriction = s.forwardFriction;
    wheel->sidewaysFriction = s.sidewaysFriction;
    auto* skid = go->AddComponent<AudioSource>();
    // Silent at first: `Wheels` starts this source itself and shapes its volume from the slip.
    skid->playOnAwake = false;
    skid->SetVolume(0.0f);
    // `Wheels` looks for its collider and sound source on its own object, so all three must share
    // this one.
    go->AddComponent<Wheels>();
    return wheel;
}

}  // namespace

Motorbike_Controller* BuildMotorbike(const MotorbikeSettings& s, const Vector3& position,
                                     const Quaternion& rotation) {
    GameObject* root =
        CreateVehicleRoot(s.name, s.mass, s.bodySize, s.bodyCenter, position, rotation);

    GameObject* chassis = GameObject::Create("Chassis", root->transform());
    // Visuals and colliders share this offset, so they line up along the bike: a 1.42 m wheelbase
    // puts the axles at z = 0.71 and -0.71.
    const float half = s.wheelBase * 0.5f;
    GameObject* frontVisual = GameObject::Create("FrontWheel", chassis->transform());
    // One radius above the root's origin, which is the ground at rest, so the drawn tyre just
    // touches the road.
    frontVisual->transform()->SetLocalPosition(Vector3(0.0f, s.wheelRadius, half));
    GameObject* rearVisual = GameObject::Create("RearWheel", chassis->transform());
    rearVisual->transform()->SetLocalPosition(Vector3(0.0f, s.wheelRadius, -half));
    GameObject* bars = GameObject::Create("Handlebars", chassis->transform());
    bars->transform()->SetLocalPosition(Vector3(0.0f, 1.05f, half - 0.25f));

    WheelCollider* front = MakeWheel(s, root->transform(), "FrontWheelCollider", half);
    WheelCollider* rear = MakeWheel(s, root->transform(), "RearWheelCollider", -half);

    GameObject* engineSound = GameObject::Create("EngineSound", root->transform());
    auto* engineSource = engineSound->AddComponent<AudioSource>();
    engineSource->playOnAwake = false;
    GameObject* nitroSound = GameObject::Create("NitroSound", root->transform());
    auto* nitroSource = nitroSound->AddComponent<AudioSource>();
    nitroSource->playOnAwake = false;

    auto* bike = root->AddComponent<Motorbike_Controller>();
    // Controller fields not assigned below, such as the nitro rates and the gear count, keep the
    // controller's own defaults.
    bike->_speedUnit = s.speedUnit;
    bike->frontWheelTransform = frontVisual->transform();
    bike->rearWheelTransform = rearVisual->transform();
    bike->frontWheelCollider = front;
    bike->rearWheelCollider = rear;
    bike->engineTorque = s.engineTorque;
    bike->brakeTorque = s.brakeTorque;
    bike->maxSteerAngle = s.maxSteerAngle;
    bike->topSpeed = s.topSpeed;
    bike->boost = s.boost;
    bike->brakeForce = s.brakeForce;
    bike->centerOfMass = s.centerOfMass;
    bike->downforce = s.downforce;
    bike->leanAmount = s.leanAmount;
    bike->maxLeanAngle = s.maxLeanAngle;
    bike->leanDamping = s.leanDamping;
    bike->chassis = chassis;
    bike->handlebars = bars;
    bike->engineAudioSource = engineSource;
    bike->nitroAudioSource = nitroSource;
    bike->enableNitro = s.enableNitro;
    bike->enableSlipstream = s.enableSlipstream;
    bike->slipstreamRayHeight = s.slipstreamRayHeight;
    // Comes after every child has been created, so the layer reaches them all; meshes hung under
    // the bike later need it set separately.
    root->SetLayerRecursively(s.layer);
    return bike;
}

}  // namespace vehicles
