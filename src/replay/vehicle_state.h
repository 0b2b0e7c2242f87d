#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "replay/frame_list.h"

namespace replay {

/// One physics step of one racer: the pose of its root object, the velocities of its rigid
/// body (world axes) and the four driving inputs as its controller held them. 68 bytes; a record
/// is never changed once made.
struct VehicleState {
    engine::Vector3 Position{0.0f};
    engine::Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 Velocity{0.0f};
    engine::Vector3 AngularVelocity{0.0f};
    float Throttle = 0.0f;
    float Brake = 0.0f;
    /// Always 0 for a motorbike.
    float Handbrake = 0.0f;
    float Steer = 0.0f;

    VehicleState() = default;
    VehicleState(const engine::Vector3& position, const engine::Quaternion& rotation,
                 const engine::Vector3& velocity, const engine::Vector3& angularVelocity,
                 float throttle, float brake, float handbrake, float steer)
        : Position(position),
          Rotation(rotation),
          Velocity(velocity),
          AngularVelocity(angularVelocity),
          Throttle(throttle),
          Brake(brake),
          Handbrake(handbrake),
          Steer(steer) {}
};

/// One physics step of a motorbike's chassis. The lean step of the bike only ever rolls the
/// chassis about its forward axis, so a step keeps that roll, in hundredths of a degree
/// (-180..180); the chassis's pitch and yaw are kept once per recording (`ChassisRest`). Two
/// bytes a step instead of a quaternion's sixteen is what keeps a replay at about 70 bytes per
/// racer and step.
struct MotorbikeChassisState {
    int16_t lean = 0;

    MotorbikeChassisState() = default;
    /// The roll of `localRotation`, rounded to 0.01 degrees.
    explicit MotorbikeChassisState(const engine::Quaternion& localRotation);
    /// The local rotation this step gives a chassis whose pitch and yaw are `rest` (degrees).
    engine::Quaternion chassisRot(const engine::Vector2& rest) const;
};

/// Pitch and yaw (degrees) of a chassis's local rotation, which leaning leaves alone.
engine::Vector2 ChassisRest(const engine::Quaternion& localRotation);

}  // namespace replay
