#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/wheel_collider.h"

namespace engine {
class Rigidbody;
}

namespace vehicles {

class Wheels;

/// Every tuned value of one car model: body, wheels and drive, in one place.
struct CarSettings {
    std::string name = "Car";
    /// kg.
    float mass = 1200.0f;
    /// Body local space; the root's origin is the ground under the car at rest.
    engine::Vector3 centerOfMass{0.0f, 0.35f, 0.05f};
    engine::Vector3 bodySize{1.7f, 0.7f, 4.0f};
    engine::Vector3 bodyCenter{0.0f, 0.85f, 0.0f};
    /// Axle distance and track width, metres.
    float wheelBase = 2.6f;
    float trackWidth = 1.5f;
    float wheelRadius = 0.34f;
    float suspensionDistance = 0.2f;
    float wheelMountHeight = 0.5f;
    float spring = 35000.0f;
    float damper = 4500.0f;
    float wheelMass = 20.0f;
    engine::WheelFrictionCurve forwardFriction{0.4f, 1.1f, 0.8f, 0.7f, 1.0f};
    engine::WheelFrictionCurve sidewaysFriction{0.2f, 1.1f, 0.5f, 0.8f, 1.0f};

    /// In km/h; the controllers convert to their own unit.
    float topSpeedKph = 200.0f;
    /// Reverse is capped here, km/h.
    float reverseSpeedKph = 30.0f;
    /// Torque on each rear wheel at full throttle in first gear, N·m.
    float motorTorque = 900.0f;
    /// Torque multiplier per gear, first gear first; the gear count is its size.
    std::vector<float> gearRatios{1.6f, 1.25f, 1.0f, 0.85f, 0.72f};
    /// On each front wheel at full brake, N·m.
    float brakeTorque = 2500.0f;
    /// Share of `brakeTorque` on each rear wheel: less than the front, so the tail stays behind
    /// the car under hard braking.
    float rearBrakeShare = 0.5f;
    /// On each rear wheel at full handbrake, N·m.
    float handbrakeTorque = 5000.0f;
    /// Rear sideways grip multiplier while the handbrake is fully pulled (lets the tail slide).
    float handbrakeRearGrip = 0.45f;
    /// Steering lock at a standstill and at top speed, degrees.
    float maxSteerAngle = 35.0f;
    float minSteerAngle = 10.0f;
    /// N per m/s of speed.
    float downforce = 40.0f;
    /// m/s² while nitro burns, and its top-speed gain in km/h.
    float nitroAcceleration = 5.0f;
    float nitroAddedSpeedKph = 30.0f;
    float nitroDepletionRate = 0.25f;
    float nitroRegenerationRate = 0.1f;
    /// Wheel slips beyond which the wheels smoke and mark.
    float forwardSlipLimit = 0.4f;
    float sidewaySlipLimit = 0.35f;
    int layer = 0;
};

/// The drive shared by `Car_Controller` and `CarPhysicsController`: four wheel colliders with
/// rear-wheel drive through a gearbox, speed-sensitive front steering, brakes on all wheels,
/// reversing when braking at a standstill, a handbrake that locks and loosens the rear, nitro
/// and a top-speed limiter. It sits next to whichever controller the car carries, reads that
/// controller's inputs and enable flag, and writes back speed, gear, nitro and surfaces.
class CarDrive : public engine::Component {
    ENGINE_COMPONENT(CarDrive)
  public:
    CarSettings settings;
    /// Front left, front right, rear left, rear right.
    std::vector<engine::Ref<engine::WheelCollider>> wheelColliders;
    std::vector<engine::Ref<Wheels>> wheels;
    /// Current gear, 1-based.
    int gear = 1;
    /// Driving backwards on the brake.
    bool reversing = false;
    /// Nitro left, 0..1.
    float nitroCapacity = 1.0f;
    /// The speed limit now, km/h (raised while nitro burns).
    float speedLimitKph = 0.0f;
    /// Velocity in the body's axes, m/s, as of the last step.
    engine::Vector3 localVelocity{0.0f};

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

  private:
    struct Inputs {
        bool enabled = false;
        float throttle = 0.0f, brake = 0.0f, steer = 0.0f, handbrake = 0.0f;
        bool nitro = false;
    };
    Inputs ReadInputs() const;
    void WriteOutputs(float speedMs);
    bool RearSliding() const;
    engine::Ref<engine::Rigidbody> body_;
    bool braking_ = false;
};

/// Builds a car under a new root at `position`: body, collider, four wheel colliders with
/// `Wheels`, a `CarDrive` with `settings`, and either a `Car_Controller` (physicsKind false)
/// or a `CarPhysicsController`. Returns the root.
engine::GameObject* BuildCar(const CarSettings& settings, bool physicsKind,
                             const engine::Vector3& position = engine::Vec3::zero,
                             const engine::Quaternion& rotation = engine::Quat::identity);

}  // namespace vehicles
