#include "replay/vehicle_frames.h"

#include <cmath>

#include "engine/physics/rigidbody.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/motorbike_controller.h"

namespace replay {

using namespace engine;
using vehicles::Car_Controller;
using vehicles::CarPhysicsController;
using vehicles::Motorbike_Controller;

MotorbikeChassisState::MotorbikeChassisState(const Quaternion& localRotation) {
    const float roll = Mathf::DeltaAngle(0.0f, Quat::EulerZ(localRotation));
    lean = static_cast<int16_t>(std::lround(Mathf::Clamp(roll, -180.0f, 180.0f) * 100.0f) % 36000);
}

Quaternion MotorbikeChassisState::chassisRot(const Vector2& rest) const {
    return Quat::Euler(rest.x, rest.y, static_cast<float>(lean) / 100.0f);
}

Vector2 ChassisRest(const Quaternion& localRotation) {
    const Vector3 e = Quat::EulerAngles(localRotation);
    return Vector2(e.x, e.y);
}

FrameSource FrameSource::Of(GameObject* racer) {
    FrameSource s;
    // A null racer gives an empty source, which `Read` and `ApplyFrame` both turn down.
    if (!racer) return s;
    s.racer = racer->transform();
    s.rigid = racer->GetComponent<Rigidbody>();
    s.carController = racer->GetComponent<Car_Controller>();
    s.motorbikeController = racer->GetComponent<Motorbike_Controller>();
    s.carPhysicsController = racer->GetComponent<CarPhysicsController>();
    if (Motorbike_Controller* bike = s.motorbikeController.Get())
        if (GameObject* chassis = bike->chassis.Get()) s.motorbikeChassis = chassis->transform();
    return s;
}

bool FrameSource::HasController() const {
    return carController || motorbikeController || carPhysicsController;
}

bool FrameSource::Read(VehicleState& out) const {
    Transform* root = racer.Get();
    if (!root) return false;
    Rigidbody* body = rigid.Get();
    // A racer without a body is still recorded, with zero velocities; `ApplyFrame` however needs
    // the body and skips such a racer.
    const Vector3 v = body ? body->velocity() : Vector3(0.0f);
    const Vector3 w = body ? body->angularVelocity() : Vector3(0.0f);
    // A racer carries one vehicle controller; should it carry more, the first one speaks for it,
    // so that every step stays one frame and the lists of all racers keep step.
    if (const Car_Controller* car = carController.Get()) {
        out = VehicleState(root->position(), root->rotation(), v, w, car->motorInput,
                           car->brakeInput, car->handbrakeInput, car->steerInput);
        return true;
    }
    if (const Motorbike_Controller* bike = motorbikeController.Get()) {
        out = VehicleState(root->position(), root->rotation(), v, w, bike->motorInput,
                           bike->brakeInput, 0.0f, bike->steerInput);
        return true;
    }
    if (const CarPhysicsController* car = carPhysicsController.Get()) {
        out = VehicleState(root->position(), root->rotation(), v, w, car->throttleInput,
                           car->brakeInput, car->handbrakeInput, car->steerInput);
        return true;
    }
    return false;
}

void FrameSource::WriteInputs(const VehicleState& f) const {
    // These tests are not exclusive as in `Read`: with two controllers on a racer, both receive
    // the inputs that were recorded from the first.
    if (Car_Controller* car = carController.Get()) {
        car->motorInput = f.Throttle;
        car->brakeInput = f.Brake;
        car->handbrakeInput = f.Handbrake;
        car->steerInput = f.Steer;
    }
    if (Motorbike_Controller* bike = motorbikeController.Get()) {
        bike->motorInput = f.Throttle;
        bike->brakeInput = f.Brake;
        bike->steerInput = f.Steer;
    }
    if (CarPhysicsController* car = carPhysicsController.Get()) {
        car->throttleInput = f.Throttle;
        car->brakeInput = f.Brake;
        car->handbrakeInput = f.Handbrake;
        car->steerInput = f.Steer;
    }
}

void ApplyFrame(const FrameSource& source, const VehicleState& f, bool normalSpeed) {
    Rigidbody* rigid = source.rigid.Get();
    // Without a body nothing is applied, not even the inputs.
    if (!rigid) return;
    if (normalSpeed) {
        rigid->MovePosition(f.Position);
        rigid->MoveRotation(f.Rotation);
    } else {
        rigid->transform()->SetPositionAndRotation(f.Position, f.Rotation);
    }
    // Rewritten with each frame, so the body turns dynamic again with the first frame applied at
    // normal speed. If frames stop while `normalSpeed` is false, it stays kinematic.
    rigid->isKinematic = !normalSpeed;
    rigid->SetVelocity(f.Velocity);
    rigid->SetAngularVelocity(f.AngularVelocity);
    source.WriteInputs(f);
}

void SetVehicleStateFromReplayFrame(Rigidbody* rigid, const Vector3& Pos, const Quaternion& Rot,
                                    const Vector3& Vel, const Vector3& aVel, float Throttle,
                                    float Brake, float Handbrake, float Steer, bool normalSpeed) {
    if (!rigid) return;
    // Looks the components up on every call; a caller that already holds a `FrameSource` avoids
    // that by using `ApplyFrame`.
    ApplyFrame(FrameSource::Of(rigid->gameObject()),
               VehicleState(Pos, Rot, Vel, aVel, Throttle, Brake, Handbrake, Steer), normalSpeed);
}

void SetMotorbikeChassisRotation(Transform* chassis, const Quaternion& rot) {
    if (chassis) chassis->SetLocalRotation(rot);
}

}  // namespace replay
