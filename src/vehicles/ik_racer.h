#pragma once

#include "engine/core/core.h"

namespace engine {
class Animator;
}

namespace vehicles {

class Car_Controller;
class CarPhysicsController;
class Motorbike_Controller;

/// Keeps a rider on the vehicle: pinned to the seat, hands on the grips and feet on the pegs
/// through the animator's inverse kinematics, the head turned towards a look target that
/// slides sideways with the steering, and the fingers posed like the reference hands. Our
/// addition: the rider tucks behind the screen as the speed rises.
class IKRacer : public engine::Component {
    ENGINE_COMPONENT(IKRacer)
  public:
    engine::Ref<engine::Animator> animator;
    bool enableIK = true;
    engine::Ref<Car_Controller> car_controller;
    engine::Ref<Motorbike_Controller> bike_controller;
    engine::Ref<CarPhysicsController> carPhysicsController;
    engine::Ref<engine::Transform> rightHandTarget;
    engine::Ref<engine::Transform> leftHandTarget;
    engine::Ref<engine::Transform> leftFootTarget;
    engine::Ref<engine::Transform> rightFootTarget;
    engine::Ref<engine::Transform> driverLookTarget;
    /// The rider's local position on the vehicle.
    engine::Vector3 seatPosition{0.0f};
    engine::Ref<engine::Transform> leftHandRef;
    engine::Ref<engine::Transform> rightHandRef;
    /// The look target's local x at rest.
    float initialDriverLookX = 0.0f;
    /// Current steer input.
    float steer = 0.0f;
    /// Forward bend of the spine and chest at top speed, degrees (0: no tuck).
    float tuckAngle = 22.0f;
    /// Turn of the shoulders towards the steering at full lock, degrees.
    float shoulderTurn = 26.0f;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnAnimatorIK(int layerIndex) override;

  private:
    /// 0 standing still .. 1 at the vehicle's top speed.
    float SpeedFraction() const;
};

}  // namespace vehicles
