#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/physics/wheel_collider.h"
#include "vehicles/speed_unit.h"

namespace vehicles {

class Motorbike_Controller;

/// Every tuned value of one motorbike model in one place: its body, its wheels and its drive.
/// The defaults ride like a sports bike: stable flat out, leaning hard in turns, and hard to
/// flip (a low centre of mass between the wheels and a long wheelbase).
struct MotorbikeSettings {
    std::string name = "Motorbike";
    /// Bike and rider, kg.
    float mass = 230.0f;
    /// In the body's local space; the root's origin is the ground under the bike at rest.
    engine::Vector3 centerOfMass{0.0f, 0.32f, -0.05f};
    /// Size and centre of the body's collision box, metres.
    engine::Vector3 bodySize{0.36f, 0.5f, 1.5f};
    engine::Vector3 bodyCenter{0.0f, 0.68f, 0.0f};
    /// Distance between the wheel axles, metres.
    float wheelBase = 1.42f;
    float wheelRadius = 0.32f;
    /// Suspension travel, metres, and the mount height above the root. The travel carries the
    /// downforce at top speed without bottoming out; the mount sits above the body box's
    /// underside so a bottomed-out bike still has its wheels on the road.
    float suspensionDistance = 0.3f;
    float wheelMountHeight = 0.45f;
    /// Tyre grip: the forward curve drives and brakes, the sideways one corners.
    engine::WheelFrictionCurve forwardFriction{0.4f, 1.2f, 0.8f, 0.8f, 1.0f};
    engine::WheelFrictionCurve sidewaysFriction{0.2f, 1.25f, 0.5f, 0.9f, 1.0f};

    SpeedUnit speedUnit = SpeedUnit::MPH;
    /// In `speedUnit`.
    float topSpeed = 150.0f;
    float engineTorque = 1000.0f;
    float brakeTorque = 1000.0f;
    float maxSteerAngle = 30.0f;
    float boost = 2000.0f;
    float brakeForce = 8000.0f;
    float downforce = 100.0f;
    /// Chassis lean: degrees per rad/s of yaw, the largest lean in degrees, and how fast the
    /// lean follows (share of the gap per second).
    float leanAmount = 60.0f;
    float maxLeanAngle = 40.0f;
    float leanDamping = 2.5f;
    bool enableNitro = true;
    bool enableSlipstream = true;
    float slipstreamRayHeight = 0.8f;
    /// Physics layer of the bike's objects ("Default": it collides with other racers).
    int layer = 0;
};

/// Builds a ready motorbike under a new root object at `position`: rigid body, body collider,
/// a leaning "Chassis" with the visual wheels and "Handlebars", and the two wheel colliders
/// ("FrontWheelCollider", "RearWheelCollider") each with `Wheels` and a skid sound source.
/// The visual wheels are empty transforms; scene content hangs meshes under them.
Motorbike_Controller* BuildMotorbike(const MotorbikeSettings& settings,
                                     const engine::Vector3& position = engine::Vec3::zero,
                                     const engine::Quaternion& rotation = engine::Quat::identity);

}  // namespace vehicles
