#pragma once

#include "engine/core/core.h"
#include "replay/vehicle_state.h"

namespace engine {
class Rigidbody;
}
namespace vehicles {
class Car_Controller;
class CarPhysicsController;
class Motorbike_Controller;
}  // namespace vehicles

namespace replay {

/// The parts of a racer that a frame is read from and written back to. Shared by the race
/// replay (one per racer) and the time-trial ghost.
struct FrameSource {
    engine::Ref<engine::Transform> racer;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<vehicles::Car_Controller> carController;
    engine::Ref<vehicles::Motorbike_Controller> motorbikeController;
    engine::Ref<vehicles::CarPhysicsController> carPhysicsController;
    /// The motorbike controller's `chassis`, when it has one.
    engine::Ref<engine::Transform> motorbikeChassis;

    /// Looks the parts up on `racer`'s object.
    static FrameSource Of(engine::GameObject* racer);
    /// True when the racer carries one of the vehicle controllers (only those are recorded).
    bool HasController() const;
    /// The racer's state now, with the inputs of its controller (car, motorbike or physics car,
    /// the first one it carries). False, and nothing written, without a controller or root.
    bool Read(VehicleState& out) const;
    /// Writes the recorded inputs into whichever controllers the racer carries.
    void WriteInputs(const VehicleState& frame) const;
};

/// Puts a recorded frame on a racer's body. At normal speed the body is moved through the
/// physics engine (so drawing interpolates) and stays dynamic; otherwise it is placed directly
/// and made kinematic. The velocities are set either way; the inputs go to the controllers on
/// the body's object.
void SetVehicleStateFromReplayFrame(engine::Rigidbody* rigid, const engine::Vector3& Pos,
                                    const engine::Quaternion& Rot, const engine::Vector3& Vel,
                                    const engine::Vector3& aVel, float Throttle, float Brake,
                                    float Handbrake, float Steer, bool normalSpeed);
/// The same with the parts already looked up.
void ApplyFrame(const FrameSource& source, const VehicleState& frame, bool normalSpeed);
/// Sets a chassis's local rotation.
void SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot);

}  // namespace replay
